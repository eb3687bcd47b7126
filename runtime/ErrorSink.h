// The ways a unit hands a failure or the user's break to the run-time error
// report.
#pragma once

#include <cstdint>

namespace valscope {

// Implemented by the error report; a unit that can fail gets one and calls
// Raise with the code. Raise never returns to its caller.
class ErrorSink {
 public:
  [[noreturn]] virtual void Raise(std::uint16_t code) = 0;

 protected:
  ~ErrorSink() = default;
};

// Raises the code from a hot path: out of line and marked as not returning
// (the virtual Raise is not taken as such at the call), so that the callers
// keep nothing for after it.
[[noreturn, gnu::cold, gnu::noinline]] inline void RaiseOutOfLine(ErrorSink& errors,
                                                                  std::uint16_t code) {
  errors.Raise(code);
  __builtin_unreachable();
}

// Implemented by the error report for the line editor, which reads the break
// key: the "*Break*" report and the end of the run. It never returns.
class BreakReport {
 public:
  [[noreturn]] virtual void ReportBreak() = 0;

 protected:
  ~BreakReport() = default;
};

}  // namespace valscope
