/*
 * Ends the run through RunExit, which walks the hooks, closes handles and leaves the process, or
 * through QuickExit, which only leaves it. The console's terminate hook calls the key prompt if an
 * error is still recorded.
 */
#include "runtime/Termination.h"

#include "runtime/Runtime.h"
#include "runtime/Types.h"
#include "runtime/frame/MessageTable.h"

namespace valscope {

void EndProgram(Runtime& rt) {
  // Zero keeps the console's terminate hook from prompting and lets RunExit walk its hooks.
  rt.frame.currentError = 0;
  rt.endHooks.Walk(rt);
  RunExit(rt, 0);
}

void RunExit(Runtime& rt, std::uint16_t exitValue) {
  FrameState& frame = rt.frame;
  // 0x9007 still walks the hooks; 0x9801 skips them.
  if (frame.currentError < ERR_FIRST_WITHOUT_LOCATION) {
    rt.endHooks.Walk(rt);
    rt.terminateHooks.Walk(rt);
  }
  for (std::uint16_t handle = 3; handle <= 19; ++handle) {
    if (frame.handleFlags[handle] & HANDLE_FLAG_OPEN) rt.os.DosClose(handle);
  }
  frame.fpu.present = false;
  rt.os.Exit(EXIT_ALL_THREADS, exitValue & 0xFF);
}

void QuickExit(Runtime& rt, std::uint16_t exitValue) {
  rt.os.Exit(EXIT_ALL_THREADS, exitValue & 0xFF);
}

void ExitInForce(Runtime& rt, std::uint16_t exitValue) {
  // QuickExit never returns, so RunExit is not reached after it.
  if (rt.frame.exitRoutine == ExitRoutine::Quick) QuickExit(rt, exitValue);
  RunExit(rt, exitValue);
}

void TerminationKeyWait(Runtime& rt) {
  const ConsoleState& console = rt.console.State();
  // A process without a screen has no keyboard either: no key could answer
  // the prompt, so the end goes on at once, as with redirected input.
  const bool detached = rt.frame.facts.detached;
  const bool noPrompt = console.Has(OutputRedirected) || detached || console.Has(InputRedirected);
  if (!noPrompt) {
    rt.errors.WriteReportNewLine();
    rt.errors.WriteReportText(*MessageText(MSG_HIT_ANY_KEY));
    rt.os.DosSleep(500);
    // Drops keys typed earlier, so that only a new one answers the prompt.
    rt.os.KbdFlushBuffer(KBD_HANDLE);
    KBDKEYINFO key;
    rt.os.KbdCharIn(key, KBD_WAIT, KBD_HANDLE);
    rt.errors.WriteReportNewLine();
  }
  rt.os.VioEndPopUp(VIO_HANDLE);
}

}  // namespace valscope
