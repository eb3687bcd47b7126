// The way a unit hands a failure to the run-time error report.
#pragma once

#include <cstdint>

namespace valscope {

// Implemented by the frame; a unit that can fail gets one and calls Raise with
// the code. Raise never returns to its caller.
class ErrorSink {
 public:
  [[noreturn]] virtual void Raise(std::uint16_t code) = 0;

 protected:
  ~ErrorSink() = default;
};

}  // namespace valscope
