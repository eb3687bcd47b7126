#include "runtime/frame/Startup.h"

#include <algorithm>
#include <cstring>

#include "runtime/Types.h"
#include "runtime/frame/MessageTable.h"

namespace valscope {
namespace {

constexpr std::string_view HANDLE_VARIABLE = "_C_FILE_INFO=";
constexpr std::uint16_t STACK_FRAME_RESERVE = 10;

}  // namespace

void Startup::InstallFaultHandler(FaultVector vector, FaultHandler handler) {
  os_.DosSetVec(vector, static_cast<std::uint16_t>(handler));
  if (vector == VECTOR_DIVIDE) frame_.divideHandler = handler;
  if (vector == VECTOR_OVERFLOW) frame_.overflowHandler = handler;
}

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

void Startup::FatalStartupError(std::uint16_t n) {
  if (frame_.facts.detached) {
    std::uint16_t options = VIO_POPUP_NO_WAIT_OPAQUE;
    os_.VioPopUp(options, VIO_HANDLE);
  }
  errors_.WriteReportText(ErrorText(ERR_STARTUP_HEADER));
  errors_.WriteReportText(ErrorText(static_cast<std::uint16_t>(ERR_STARTUP_BASE + n)));
  termination_.ExitInForce(255);
}

void Startup::ProcessorFault(std::uint16_t vector) {
  const FaultHandler handler =
      vector == VECTOR_DIVIDE ? frame_.divideHandler : frame_.overflowHandler;
  if (handler == FaultHandler::Startup) FatalStartupError(3);
  // The converter's own code never faults; a fault inside the run time's own
  // routines raises the run-time code.
  errors_.RaiseRuntimeError(vector == VECTOR_DIVIDE ? ERR_DIVISION_BY_ZERO
                                                    : ERR_ILLEGAL_FUNCTION_CALL);
}

void Startup::RuntimeStart() {
  FrameState& frame = frame_;
  // 1. The stack top and the environment; RunExit is the exit routine.
  const ProcessImage image = os_.StartInfo();
  frame.stackTop = image.stackTop;
  frame.stackLimit = image.stackLimit;
  frame.environment = image.environment;
  frame.dataAreaSize = image.dataAreaSize;
  frame.exitRoutine = ExitRoutine::Run;
  // Until the converter calls the run time, reports name its entry.
  frame.location = CallSite{module_.codeSegment, 0};
  // 2. The data area grows to 64 KB.
  if (frame.dataAreaSize < DATA_AREA_SIZE) {
    if (os_.DosReallocSeg(SEGMENT_SIZE_64K) != NO_ERROR) {
      frame.exitRoutine = ExitRoutine::Quick;
      FatalStartupError(9);
    }
    frame.dataAreaSize = DATA_AREA_SIZE;
  }
  // 3. The converter's variable area and the error state are reset.
  std::memset(data_.data() + module_.clearedAreaStart, 0,
              module_.variableAreaStart - module_.clearedAreaStart);
  std::memset(data_.data() + module_.variableAreaStart, 0,
              module_.variableAreaEnd - module_.variableAreaStart);
  frame.currentError = 0;
  // 4. Machine mode: always protected.
  std::uint8_t machineMode = 0;
  os_.DosGetMachineMode(machineMode);
  // 5. Inherited handles.
  ReadInheritedHandles(frame.environment, frame.handleFlags);
  // 6. Divide errors go to the start-up handler until step 10.
  InstallFaultHandler(VECTOR_DIVIDE, FaultHandler::Startup);
  // 7. The floating-point unit.
  std::uint8_t coprocessor = 0;
  os_.DosDevConfig(coprocessor, DEVCONFIG_COPROCESSOR);
  if (coprocessor == 0) FatalStartupError(2);
  InstallFaultHandler(VECTOR_COPROCESSOR, FaultHandler::Runtime);
  frame.fpu.present = true;
  frame.fpu.Reset();
  // 8. The initialisers, from the last to the first.
  hooks_.RunInitializers();
  // 9. No screen of our own: detached.
  VIOMODEINFO mode;
  frame.facts.detached = os_.VioGetMode(mode, VIO_HANDLE) == ERROR_VIO_DETACHED;
  // 10, 11. The start hooks.
  hooks_.WalkStartHooks();
  // 12. Options that may not be combined.
  if ((frame.combinedOptions & MODULE_OPTION_CONFLICT) == MODULE_OPTION_CONFLICT)
    errors_.RaiseRuntimeError(ERR_INTERNAL_OPTIONS);
  // 13. Ctrl+Break is ignored as a signal.
  os_.DosSetSigHandler(SIGNAL_CTRL_BREAK, SIGNAL_ACTION_IGNORE);
  // 14. The converter's frame, then the converter.
  if (frame.stackTop < frame.stackLimit + module_.frameSize + STACK_FRAME_RESERVE)
    errors_.RaiseRuntimeError(ERR_INTERNAL_STACK);
  hooks_.EnterConverter();
  termination_.EndProgram();
}

}  // namespace valscope
