#include "runtime/Initializers.h"

#include <algorithm>
#include <iterator>

#include "runtime/Runtime.h"
#include "runtime/Types.h"

namespace valscope {
namespace {

// Start-up step 10, slot 1: the option flags of all modules, hard-error
// pop-ups off, the run time's fault handlers, and the console.
void PrepareConsoleAndSystem(Runtime& rt) {
  FrameState& frame = rt.frame;
  frame.combinedOptions = 0;
  for (const ModuleHeader* const* m = rt.modules; *m != nullptr; ++m)
    frame.combinedOptions = static_cast<std::uint16_t>(frame.combinedOptions | (*m)->optionFlags);
  rt.os.DosError(HARD_ERROR_POP_UPS_OFF);
  rt.startup.InstallFaultHandler(VECTOR_DIVIDE, FaultHandler::Runtime);
  rt.startup.InstallFaultHandler(VECTOR_OVERFLOW, FaultHandler::Runtime);
  if (frame.facts.detached) return;

  // The keyboard type; a device that cannot be opened or queried leaves the
  // keyboard counted as not enhanced.
  std::uint16_t handle = 0, action = 0;
  if (rt.os.DosOpen(KEYBOARD_DEVICE_NAME, handle, action, OPEN_IF_EXISTS, OPEN_MODE_KEYBOARD) ==
      NO_ERROR) {
    std::uint8_t parameter = 0;
    std::uint8_t info[6] = {};
    if (rt.os.DosDevIOCtl(info, sizeof info, &parameter, KBD_GET_TYPE, KBD_CATEGORY, handle) ==
        NO_ERROR)
      frame.facts.enhancedKeyboard = (info[0] | info[1]) != 0;
    rt.os.DosClose(handle);
  }
  rt.screen.PrepareConsole();
}

// Slot 2: the string space lies above the program's data and stack, up to the
// last even byte of the data area.
void SetStringSpaceBounds(Runtime& rt) {
  FrameState& frame = rt.frame;
  rt.os.DosGetHugeShift(frame.hugeShift);
  if (frame.dataAreaSize < frame.stackTop) rt.errors.RaiseRuntimeError(ERR_INTERNAL_DATA_AREA);
  frame.stringSpaceBegin =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(frame.stackTop, STRING_SPACE_END));
  frame.stringSpaceEnd = STRING_SPACE_END;
}

// Slot 4: standard output and input are the console or redirected; Ctrl+C is
// ignored as a signal and the keyboard goes into binary mode.
void ClassifyHandlesAndSetUpKeyboard(Runtime& rt) {
  const bool detached = rt.frame.facts.detached;
  bool redirected[2] = {false, false};  // by handle
  std::uint16_t inputAttr = 0;
  for (std::uint16_t handle : {STDOUT_HANDLE, STDIN_HANDLE}) {
    std::uint16_t type = 0, attr = 0;
    // A handle whose type cannot be queried is taken as redirected.
    const bool queried = rt.os.DosQHandType(handle, type, attr) == NO_ERROR;
    redirected[handle] = !queried || type == HANDTYPE_FILE || type == HANDTYPE_PIPE ||
                         (attr & (DEVATTR_STDIN | DEVATTR_STDOUT)) == 0;
    if (handle == STDIN_HANDLE && queried) inputAttr = attr;
  }
  if (detached && (inputAttr & DEVATTR_NUL)) redirected[STDIN_HANDLE] = false;
  rt.console.SetRedirection(redirected[STDIN_HANDLE], redirected[STDOUT_HANDLE]);

  if (detached) return;
  rt.os.DosSetSigHandler(SIGNAL_CTRL_C, SIGNAL_ACTION_IGNORE);
  KBDINFO info;
  info.fsMask = KBD_BINARY_MODE;
  while (rt.os.KbdSetStatus(info, KBD_HANDLE) == ERROR_KBD_FOCUS) rt.os.DosSleep(0);
}

void SetUpStringSpace(Runtime& rt) {
  if (!rt.strings.Setup(rt.frame.stringSpaceBegin, rt.frame.stringSpaceEnd))
    rt.errors.RaiseRuntimeError(ERR_OUT_OF_MEMORY);
}

void ResetFloatingPoint(Runtime& rt) {
  rt.frame.fpu.Reset();
}

void TerminateConsole(Runtime& rt) {
  const ConsoleState& console = rt.console.State();
  if (rt.frame.currentError != 0)
    rt.termination.TerminationKeyWait(console.Has(OutputRedirected) ||
                                      console.Has(InputRedirected));
  if (console.Has(ScreenReady)) rt.screen.RestoreConsole();
}

void HardErrorPopUpsOn(Runtime& rt) {
  rt.os.DosError(HARD_ERROR_POP_UPS_ON);
}

void ReleaseTemporaries(Runtime& rt) {
  rt.temps.ReleaseFromLevel(rt.temps.Level());
}

// The hook slots, by list: which unit's step each one holds (1-based, the
// order the frame walks them in).
enum StartASlot : std::size_t {
  START_A_CONSOLE_AND_SYSTEM = 1,
  START_A_STRING_SPACE_BOUNDS = 2,
  START_A_HANDLES_AND_KEYBOARD = 4,
};
enum StartBSlot : std::size_t {
  START_B_STRING_SPACE = 1,
  START_B_FLOATING_POINT = 3,
  START_B_ARITHMETIC_SPARE = 4,
};
enum TerminateSlot : std::size_t {
  TERMINATE_CONSOLE = 2,
  TERMINATE_HARD_ERROR_POP_UPS = 3,
};
enum ErrorSlot : std::size_t {
  ERROR_RELEASE_TEMPORARIES = 2,
};

// One initialiser per run-time unit; they only fill hook slots and operation
// slots, and run from the last to the first.
void InitializeFrame(Runtime& rt) {
  rt.terminateHooks.Fill(TERMINATE_HARD_ERROR_POP_UPS, &HardErrorPopUpsOn);
}

void InitializeStrings(Runtime& rt) {
  rt.startHooksA.Fill(START_A_STRING_SPACE_BOUNDS, &SetStringSpaceBounds);
  rt.startHooksB.Fill(START_B_STRING_SPACE, &SetUpStringSpace);
  rt.errorHooks.Fill(ERROR_RELEASE_TEMPORARIES, &ReleaseTemporaries);
}

void InitializeArithmetic(Runtime& rt) {
  rt.startHooksB.Fill(START_B_FLOATING_POINT, &ResetFloatingPoint);
  rt.startHooksB.Fill(START_B_ARITHMETIC_SPARE, &NoHook);
}

void InitializeScreen(Runtime& rt) {
  rt.startHooksA.Fill(START_A_CONSOLE_AND_SYSTEM, &PrepareConsoleAndSystem);
  rt.terminateHooks.Fill(TERMINATE_CONSOLE, &TerminateConsole);
  rt.print.consoleDeviceOps = ConsoleDeviceOps();
}

void InitializePrint(Runtime& rt) {
  rt.print.current = rt.print.consoleDeviceOps;
}

void InitializeInput(Runtime& rt) {
  rt.startHooksA.Fill(START_A_HANDLES_AND_KEYBOARD, &ClassifyHandlesAndSetUpKeyboard);
}

// The screen's initialiser runs before the print statement's, which copies
// the console's operations as its current device.
constexpr Hook kInitializerTable[] = {&InitializeFrame, &InitializeStrings, &InitializeArithmetic,
                                      &InitializePrint, &InitializeScreen,  &InitializeInput};

}  // namespace

void RunInitializers(Runtime& rt) {
  for (auto it = std::rbegin(kInitializerTable); it != std::rend(kInitializerTable); ++it)
    (*it)(rt);
}

}  // namespace valscope
