/*
 * Ends the process either by the full path, which walks hooks and closes handles, or at once, as
 * the exit routine recorded in the shared frame state decides.
 */
#include "runtime/frame/Termination.h"

#include "runtime/Types.h"
#include "runtime/frame/MessageTable.h"

namespace valscope {

void Termination::EndProgram() {
  frame_.currentError = 0;
  EndRun();
}

void Termination::RunExit(std::uint16_t exitValue) {
  // An error code from this limit on skips both hook walks, but the open handles are still closed.
  if (frame_.currentError < ERR_FIRST_WITHOUT_LOCATION) {
    hooks_.WalkEndHooks();
    hooks_.WalkTerminateHooks();
  }
  for (std::uint16_t handle = 3; handle <= 19; ++handle) {
    if (frame_.handleFlags[handle] & HANDLE_FLAG_OPEN) os_.DosClose(handle);
  }
  frame_.fpu.present = false;
  // Only the low byte is passed on: 256 would leave as 0.
  os_.Exit(EXIT_ALL_THREADS, exitValue & 0xFF);
}

void Termination::QuickExit(std::uint16_t exitValue) {
  os_.Exit(EXIT_ALL_THREADS, exitValue & 0xFF);
}

void Termination::ExitInForce(std::uint16_t exitValue) {
  if (frame_.exitRoutine == ExitRoutine::Quick) QuickExit(exitValue);
  RunExit(exitValue);
}

void Termination::TerminationKeyWait(bool consoleRedirected) {
  // A process without a screen has no keyboard either: no key could answer
  // the prompt, so the end goes on at once, as with redirected input.
  const bool noPrompt = consoleRedirected || frame_.facts.detached;
  if (!noPrompt) {
    errors_.WriteReportNewLine();
    errors_.WriteReportText(*MessageText(MSG_HIT_ANY_KEY));
    // Keys pressed before or during the pause are then flushed, so only a later one answers the
    // prompt.
    os_.DosSleep(500);
    os_.KbdFlushBuffer(KBD_HANDLE);
    KBDKEYINFO key;
    os_.KbdCharIn(key, KBD_WAIT, KBD_HANDLE);
    errors_.WriteReportNewLine();
  }
  os_.VioEndPopUp(VIO_HANDLE);
}

void Termination::WalkErrorHooks() {
  hooks_.WalkErrorHooks();
}

void Termination::EndRun() {
  hooks_.WalkEndHooks();
  RunExit(0);
}

}  // namespace valscope
