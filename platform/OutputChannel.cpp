#include "platform/OutputChannel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace valscope {
namespace {

// One write attempt: the count written, or 0 when nothing was written (an
// interruption, or a full non-blocking descriptor after waiting for room, to
// be tried again; or an error that ends the write, which sets status and
// error). Uses async-signal-safe calls only.
std::size_t WriteOnce(int fd, const char* data, std::size_t size, WriteStatus& status, int& error) {
  const ssize_t n = write(fd, data, size);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n < 0 && errno == EINTR) return 0;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, -1);
    return 0;
  }
  error = n < 0 ? errno : EIO;
  status = error == EPIPE ? WriteStatus::BrokenPipe : WriteStatus::Failed;
  return 0;
}

}  // namespace

WriteStatus WriteFully(int fd, const char* data, std::size_t size, int* error) {
  WriteStatus status = WriteStatus::Ok;
  int failure = 0;
  while (size > 0 && status == WriteStatus::Ok) {
    const std::size_t n = WriteOnce(fd, data, size, status, failure);
    data += n;
    size -= n;
  }
  if (error != nullptr) *error = failure;
  return status;
}

OutputChannel::OutputChannel(int fd, std::size_t capacity)
    : fd_(fd), capacity_(capacity), data_(std::make_unique<char[]>(capacity)) {}

WriteStatus OutputChannel::Flush() {
  WriteStatus status = WriteStatus::Ok;
  const std::size_t used = used_.load(std::memory_order_relaxed);
  std::size_t sent = sent_.load(std::memory_order_relaxed);
  while (sent < used && status == WriteStatus::Ok) {
    sent += WriteOnce(fd_, data_.get() + sent, used - sent, status, lastError_);
    sent_.store(sent, std::memory_order_release);
  }
  // The used mark goes first: a signal arriving in between then sees nothing.
  used_.store(0, std::memory_order_release);
  sent_.store(0, std::memory_order_release);
  return status;
}

void OutputChannel::FlushFromSignal() const {
  WriteStatus status = WriteStatus::Ok;
  int error = 0;
  const std::size_t used = used_.load(std::memory_order_acquire);
  std::size_t sent = sent_.load(std::memory_order_acquire);
  while (sent < used && status == WriteStatus::Ok) {
    sent += WriteOnce(fd_, data_.get() + sent, used - sent, status, error);
  }
}

WriteStatus OutputChannel::AppendSlow(const char* bytes, std::size_t size) {
  if (size == 0) return WriteStatus::Ok;
  everUsed_.store(true, std::memory_order_relaxed);
  room_ = capacity_;
  WriteStatus status = WriteStatus::Ok;
  if (size > capacity_ - used_.load(std::memory_order_relaxed)) status = Flush();
  if (status != WriteStatus::Ok) return status;
  if (size > capacity_) return WriteFully(fd_, bytes, size, &lastError_);
  const std::size_t used = used_.load(std::memory_order_relaxed);
  std::memcpy(data_.get() + used, bytes, size);
  used_.store(used + size, std::memory_order_release);
  return WriteStatus::Ok;
}

}  // namespace valscope
