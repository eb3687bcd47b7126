// A point in time that a wait must not pass: every wait for the terminal is
// bounded by one, so that a wait ends when it should whoever else reads the
// terminal or however many signals interrupt it.
#pragma once

#include <algorithm>
#include <chrono>

namespace valscope {

class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  // milliseconds from now; a negative count never passes.
  static Deadline In(int milliseconds) {
    return milliseconds < 0 ? Never()
                            : Deadline(Clock::now() + std::chrono::milliseconds(milliseconds));
  }
  static Deadline Never() { return Deadline(Clock::time_point::max()); }

  bool Passed() const { return at_ != Clock::time_point::max() && Clock::now() >= at_; }
  // The time left as a poll(2) timeout: -1 for a deadline that never passes,
  // 0 once it has passed, the milliseconds left rounded up otherwise.
  int PollTimeout() const {
    if (at_ == Clock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
  }

 private:
  explicit Deadline(Clock::time_point at) : at_(at) {}
  Clock::time_point at_;
};

}  // namespace valscope
