#include "platform/StandardOutput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace valscope {
namespace {

// One write attempt: the count written, or 0 when nothing was written (an
// interruption, or a full non-blocking descriptor after waiting for room, to
// be tried again; or an error that ends the write, which sets status). Uses
// async-signal-safe calls only.
std::size_t WriteOnce(int fd, const char* data, std::size_t size, WriteStatus& status) {
  const ssize_t n = write(fd, data, size);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n < 0 && errno == EINTR) return 0;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, -1);
    return 0;
  }
  status = n < 0 && errno == EPIPE ? WriteStatus::BrokenPipe : WriteStatus::Failed;
  return 0;
}

}  // namespace

StandardOutput::StandardOutput(int fd) : fd_(fd), data_(std::make_unique<char[]>(kBlockSize)) {}

WriteStatus StandardOutput::Flush() {
  WriteStatus status = WriteStatus::Ok;
  const std::size_t used = used_.load(std::memory_order_relaxed);
  std::size_t sent = sent_.load(std::memory_order_relaxed);
  while (sent < used && status == WriteStatus::Ok) {
    sent += WriteOnce(fd_, data_.get() + sent, used - sent, status);
    sent_.store(sent, std::memory_order_release);
  }
  // The used mark goes first: a signal arriving in between then sees nothing.
  used_.store(0, std::memory_order_release);
  sent_.store(0, std::memory_order_release);
  return status;
}

void StandardOutput::FlushFromSignal() const {
  WriteStatus status = WriteStatus::Ok;
  const std::size_t used = used_.load(std::memory_order_acquire);
  std::size_t sent = sent_.load(std::memory_order_acquire);
  while (sent < used && status == WriteStatus::Ok) {
    sent += WriteOnce(fd_, data_.get() + sent, used - sent, status);
  }
}

WriteStatus StandardOutput::AppendAfterFlush(const char* bytes, std::size_t size) {
  const WriteStatus status = Flush();
  if (status == WriteStatus::BrokenPipe) return status;
  if (size > kBlockSize) return WriteFully(fd_, bytes, size);
  std::memcpy(data_.get(), bytes, size);
  used_.store(size, std::memory_order_release);
  return status;
}

}  // namespace valscope
