#include "runtime/Startup.h"

#include <cstring>

#include "runtime/Runtime.h"
#include "runtime/RuntimeCalls.h"
#include "runtime/Termination.h"
#include "runtime/Types.h"
#include "runtime/frame/MessageTable.h"

namespace valscope {
namespace {

constexpr std::string_view HANDLE_VARIABLE = "_C_FILE_INFO=";
constexpr std::uint16_t STACK_FRAME_RESERVE = 10;

// Points a processor fault vector at a handler and records which one it is;
// the number DosSetVec is given names the handler.
void InstallFaultHandler(Runtime& rt, FaultVector vector, FaultHandler handler) {
  rt.os.DosSetVec(vector, static_cast<std::uint16_t>(handler));
  if (vector == VECTOR_DIVIDE) rt.frame.divideHandler = handler;
  if (vector == VECTOR_OVERFLOW) rt.frame.overflowHandler = handler;
}

// Start-up step 10, slot 1: the option flags of all modules, hard-error
// pop-ups off, the run time's fault handlers, and the console.
void PrepareConsoleAndSystem(Runtime& rt) {
  FrameState& frame = rt.frame;
  frame.combinedOptions = 0;
  for (const ModuleHeader* const* m = rt.modules; *m != nullptr; ++m)
    frame.combinedOptions = static_cast<std::uint16_t>(frame.combinedOptions | (*m)->optionFlags);
  rt.os.DosError(HARD_ERROR_POP_UPS_OFF);
  InstallFaultHandler(rt, VECTOR_DIVIDE, FaultHandler::Runtime);
  InstallFaultHandler(rt, VECTOR_OVERFLOW, FaultHandler::Runtime);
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
  if (rt.frame.currentError != 0) TerminationKeyWait(rt);
  if (rt.console.State().Has(ScreenReady)) rt.screen.RestoreConsole();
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

void ReadInheritedHandles(std::string_view env, std::array<std::uint8_t, 40>& flags) {
  std::size_t i = 0;
  if (!env.empty() && env[0] == '\0') i = 1;
  while (i < env.size() && env[i] != '\0') {
    const std::size_t end = std::min(env.find('\0', i), env.size());
    const std::string_view entry = env.substr(i, end - i);
    if (entry.substr(0, HANDLE_VARIABLE.size()) == HANDLE_VARIABLE) {
      const std::string_view value = entry.substr(HANDLE_VARIABLE.size());
      for (std::size_t k = 0; k < value.size(); k += 2) {
        const auto c1 = static_cast<std::uint8_t>(value[k]);
        const auto c2 = k + 1 < value.size() ? static_cast<std::uint8_t>(value[k + 1]) : 0;
        if (c1 < 'A' || c2 < 'A') break;
        // Entries beyond the 40th have no handle to describe and are dropped.
        if (k / 2 < flags.size())
          flags[k / 2] = static_cast<std::uint8_t>(((c1 - 'A') << 4) | (c2 - 'A'));
      }
      return;
    }
    i = end + 1;
  }
}

void FatalStartupError(Runtime& rt, std::uint16_t n) {
  if (rt.frame.facts.detached) {
    std::uint16_t options = VIO_POPUP_NO_WAIT_OPAQUE;
    rt.os.VioPopUp(options, VIO_HANDLE);
  }
  rt.errors.WriteReportText(ErrorText(ERR_STARTUP_HEADER));
  rt.errors.WriteReportText(ErrorText(static_cast<std::uint16_t>(ERR_STARTUP_BASE + n)));
  ExitInForce(rt, 255);
}

void ProcessorFault(Runtime& rt, std::uint16_t vector) {
  const FaultHandler handler =
      vector == VECTOR_DIVIDE ? rt.frame.divideHandler : rt.frame.overflowHandler;
  if (handler == FaultHandler::Startup) FatalStartupError(rt, 3);
  // The converter's own code never faults; a fault inside the run time's own
  // routines raises the run-time code.
  rt.errors.RaiseRuntimeError(vector == VECTOR_DIVIDE ? ERR_DIVISION_BY_ZERO
                                                      : ERR_ILLEGAL_FUNCTION_CALL);
}

void RuntimeStart(Runtime& rt) {
  FrameState& frame = rt.frame;
  // 1. The stack top and the environment; RunExit is the exit routine.
  const ProcessImage image = rt.os.StartInfo();
  frame.stackTop = image.stackTop;
  frame.stackLimit = image.stackLimit;
  frame.environment = image.environment;
  frame.dataAreaSize = image.dataAreaSize;
  frame.exitRoutine = ExitRoutine::Run;
  // Until the converter calls the run time, reports name its entry.
  frame.location = CallSite{rt.Module().codeSegment, 0};
  // 2. The data area grows to 64 KB.
  if (frame.dataAreaSize < DATA_AREA_SIZE) {
    if (rt.os.DosReallocSeg(SEGMENT_SIZE_64K) != NO_ERROR) {
      frame.exitRoutine = ExitRoutine::Quick;
      FatalStartupError(rt, 9);
    }
    frame.dataAreaSize = DATA_AREA_SIZE;
  }
  // 3. The converter's variable area and the error state are reset.
  const ModuleHeader& module = rt.Module();
  std::memset(rt.data.data() + module.clearedAreaStart, 0,
              module.variableAreaStart - module.clearedAreaStart);
  std::memset(rt.data.data() + module.variableAreaStart, 0,
              module.variableAreaEnd - module.variableAreaStart);
  frame.currentError = 0;
  // 4. Machine mode: always protected.
  std::uint8_t machineMode = 0;
  rt.os.DosGetMachineMode(machineMode);
  // 5. Inherited handles.
  ReadInheritedHandles(frame.environment, frame.handleFlags);
  // 6. Divide errors go to the start-up handler until step 10.
  InstallFaultHandler(rt, VECTOR_DIVIDE, FaultHandler::Startup);
  // 7. The floating-point unit.
  std::uint8_t coprocessor = 0;
  rt.os.DosDevConfig(coprocessor, DEVCONFIG_COPROCESSOR);
  if (coprocessor == 0) FatalStartupError(rt, 2);
  InstallFaultHandler(rt, VECTOR_COPROCESSOR, FaultHandler::Runtime);
  frame.fpu.present = true;
  frame.fpu.Reset();
  // 8. The initialisers, from the last to the first.
  for (auto it = std::rbegin(kInitializerTable); it != std::rend(kInitializerTable); ++it)
    (*it)(rt);
  // 9. No screen of our own: detached.
  VIOMODEINFO mode;
  frame.facts.detached = rt.os.VioGetMode(mode, VIO_HANDLE) == ERROR_VIO_DETACHED;
  // 10, 11. The start hooks.
  rt.startHooksA.Walk(rt);
  rt.startHooksB.Walk(rt);
  // 12. Options that may not be combined.
  if ((frame.combinedOptions & MODULE_OPTION_CONFLICT) == MODULE_OPTION_CONFLICT)
    rt.errors.RaiseRuntimeError(ERR_INTERNAL_OPTIONS);
  // 13. Ctrl+Break is ignored as a signal.
  rt.os.DosSetSigHandler(SIGNAL_CTRL_BREAK, SIGNAL_ACTION_IGNORE);
  // 14. The converter's frame, then the converter.
  if (frame.stackTop < frame.stackLimit + module.frameSize + STACK_FRAME_RESERVE)
    rt.errors.RaiseRuntimeError(ERR_INTERNAL_STACK);
  rt.temps.SetLevel(0);
  RuntimeCalls calls(rt);
  module.code(calls);
  EndProgram(rt);
}

}  // namespace valscope
