// Bytes collected for one file descriptor and handed to the kernel in large
// writes: standard output and the terminal each have one. The collecting is
// the output block's (which the services' inline write front stores into);
// this is the writing. A run costs a copy into the block; the collected
// bytes are written when the block is full, when the program is about to
// wait, sleep, beep or end, and also from the handler of a signal that ends
// the process, so nothing is lost on that path.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "base/OutputBlock.h"

namespace valscope {

enum class WriteStatus {
  Ok,
  BrokenPipe,  // nobody reads the pipe any more
  Failed,      // any other error; the bytes are dropped
};

// No bound on the size of one write(2) until a datagram socket refuses one.
inline constexpr std::size_t kNoWriteLimit = static_cast<std::size_t>(-1);

// Writes all the bytes, going on after partial writes, interruptions and a
// full non-blocking descriptor, and in smaller writes where a datagram
// socket refuses one as too long. On failure *error (when given) holds errno.
WriteStatus WriteFully(int fd, const char* data, std::size_t size, int* error = nullptr);

class OutputChannel : public OutputBlock {
 public:
  OutputChannel(int fd, std::size_t capacity);

  int Fd() const { return fd_; }
  // The bytes collected and not yet handed to write(2); a signal handler may
  // ask too.
  std::size_t Pending() const {
    const std::size_t used = Collected(std::memory_order_acquire);
    const std::size_t sent = std::max(sent_.load(std::memory_order_acquire),
                                      inFlightEnd_.load(std::memory_order_acquire));
    return used > sent ? used - sent : 0;
  }
  // True once any byte has been handed to the channel.
  bool EverUsed() const { return everUsed_.load(std::memory_order_relaxed); }
  // errno of the last failed write.
  int LastError() const { return lastError_; }

  // Collects the bytes; a full block is written first, and a run larger than
  // the whole block is written straight through.
  WriteStatus Append(std::string_view bytes) {
    return TryAppend(bytes.data(), bytes.size()) ? WriteStatus::Ok : AppendSlow(bytes);
  }

  WriteStatus Flush();
  // Writes what is collected with async-signal-safe calls only; errors are
  // ignored. For the handler of a signal that ends or stops the process.
  void FlushFromSignal() const;

 private:
  WriteStatus AppendSlow(std::string_view bytes);
  int fd_;
  // The collected bytes from sent_ on are not yet written.
  std::atomic<std::size_t> sent_{0};
  // While Flush writes: the end of the bytes handed to write(2), else 0.
  std::atomic<std::size_t> inFlightEnd_{0};
  std::atomic<bool> everUsed_{false};
  // The largest write the descriptor takes, as far as is known: a datagram
  // socket's refusal of a longer one is found once and remembered.
  std::atomic<std::size_t> writeLimit_{kNoWriteLimit};
  int lastError_ = 0;
};

}  // namespace valscope
