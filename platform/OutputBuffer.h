// Bytes collected for one file descriptor and handed to the kernel in one
// write when flushed. The collected bytes can also be written out from a
// signal handler that ends the process, so nothing is lost on that path.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

namespace valscope {

enum class WriteStatus {
  Ok,
  BrokenPipe,  // nobody reads the pipe any more
  Failed,      // any other error; the bytes are dropped
};

// Writes all the bytes, going on after partial writes, interruptions and a
// full non-blocking descriptor.
WriteStatus WriteFully(int fd, const char* data, std::size_t size);

class OutputBuffer {
 public:
  explicit OutputBuffer(int fd, std::size_t capacity = 16384);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  int Fd() const { return fd_; }
  std::size_t Pending() const { return used_.load() - sent_.load(); }
  // True once any byte has been handed to this buffer.
  bool EverUsed() const { return everUsed_.load(); }

  // Collects the bytes; a full buffer is flushed first, and a block larger
  // than the whole buffer is written straight through.
  WriteStatus Append(std::string_view bytes);
  WriteStatus Flush();
  // Writes what is collected with async-signal-safe calls only; errors are
  // ignored. For the handler of a signal that ends the process.
  void FlushFromSignal() const;

 private:
  int fd_;
  std::size_t capacity_;
  std::unique_ptr<char[]> data_;
  // Bytes [sent_, used_) are collected and not yet written. Both are atomic so
  // that a signal handler sees only bytes that have been stored completely.
  std::atomic<std::size_t> used_{0};
  std::atomic<std::size_t> sent_{0};
  std::atomic<bool> everUsed_{false};
};

}  // namespace valscope
