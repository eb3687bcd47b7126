// The end of the run: the end operation, the exit routines and the key
// prompt after a report.
#pragma once

#include <cstdint>

#include "platform/os2/Os2Services.h"
#include "runtime/frame/ErrorReport.h"
#include "runtime/frame/FrameHooks.h"
#include "runtime/frame/FrameState.h"

namespace valscope {

class Termination final : public ReportEnding {
 public:
  // errors: the report the key prompt is written with. hooks: the end and
  // terminate hooks walked on the way out.
  Termination(Os2Services& os, FrameState& frame, ErrorReport& errors, FrameHooks& hooks)
      : os_(os), frame_(frame), errors_(errors), hooks_(hooks) {}

  // The converter's end: the end hooks, then the exit routine with 0.
  [[noreturn]] void EndProgram();
  // The exit routine in force: RunExit, or QuickExit after a failed start.
  [[noreturn]] void ExitInForce(std::uint16_t exitValue);
  // After an error or break report with a person watching, "Hit any key to
  // return to system" and a wait for a key; then the pop-up screen is
  // closed. consoleRedirected: standard input or output is not the console,
  // so no one could answer the prompt.
  void TerminationKeyWait(bool consoleRedirected);

  // A report's ending: the error hooks, and the end of the run.
  void WalkErrorHooks() override;
  [[noreturn]] void EndRun() override;

 private:
  [[noreturn]] void RunExit(std::uint16_t exitValue);
  [[noreturn]] void QuickExit(std::uint16_t exitValue);

  Os2Services& os_;
  FrameState& frame_;
  ErrorReport& errors_;
  FrameHooks& hooks_;
};

}  // namespace valscope
