// Standard output collected in a block and handed to the kernel in one write
// when the block is full or when the program is about to wait, sleep, beep or
// end. The run time writes it a byte per call, so a byte costs one store; the
// collected bytes can also be written from a signal handler that ends the
// process, so nothing is lost on that path.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>

#include "platform/OutputBuffer.h"

namespace valscope {

class StandardOutput {
 public:
  // Larger than any one DosWrite, so a write never goes around the block.
  static constexpr std::size_t kBlockSize = 65536;

  explicit StandardOutput(int fd);
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  int Fd() const { return fd_; }
  std::size_t Pending() const {
    return used_.load(std::memory_order_relaxed) - sent_.load(std::memory_order_relaxed);
  }

  // Collects the bytes; a full block is written first.
  WriteStatus Append(const char* bytes, std::size_t size) {
    const std::size_t used = used_.load(std::memory_order_relaxed);
    if (size > kBlockSize - used) return AppendAfterFlush(bytes, size);
    if (size == 1) {
      data_[used] = bytes[0];
    } else {
      std::memcpy(data_.get() + used, bytes, size);
    }
    // Release: the bytes are stored before a signal handler can count them.
    used_.store(used + size, std::memory_order_release);
    return WriteStatus::Ok;
  }

  WriteStatus Flush();
  // Writes what is collected with async-signal-safe calls only; errors are
  // ignored. For the handler of a signal that ends the process.
  void FlushFromSignal() const;

 private:
  WriteStatus AppendAfterFlush(const char* bytes, std::size_t size);

  int fd_;
  std::unique_ptr<char[]> data_;
  // Bytes [sent_, used_) are collected and not yet written.
  std::atomic<std::size_t> used_{0};
  std::atomic<std::size_t> sent_{0};
};

}  // namespace valscope
