#include "platform/linux/OutputChannel.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace valscope {
namespace {

// One write attempt: the count written, or 0 when nothing was written (an
// interruption, or a full non-blocking descriptor after waiting for room, to
// be tried again; or an error that ends the write, which sets status and
// error). inFlight, when given, holds inFlightEnd for exactly as long as the
// write(2) call and its result are not yet counted by the caller. Uses
// async-signal-safe calls only.
std::size_t WriteOnce(int fd, const char* data, std::size_t size, WriteStatus& status, int& error,
                      std::atomic<std::size_t>* inFlight = nullptr, std::size_t inFlightEnd = 0) {
  if (inFlight != nullptr) inFlight->store(inFlightEnd, std::memory_order_release);
  const ssize_t n = write(fd, data, size);
  if (n > 0) return static_cast<std::size_t>(n);
  const int failure = errno;
  if (inFlight != nullptr) inFlight->store(0, std::memory_order_release);
  if (n < 0 && failure == EINTR) return 0;
  if (n < 0 && (failure == EAGAIN || failure == EWOULDBLOCK)) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, -1);
    return 0;
  }
  error = n < 0 ? failure : EIO;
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

OutputChannel::OutputChannel(int fd, std::size_t capacity) : OutputBlock(capacity), fd_(fd) {}

WriteStatus OutputChannel::Flush() {
  WriteStatus status = WriteStatus::Ok;
  const std::size_t used = used_.load(std::memory_order_relaxed);
  std::size_t sent = sent_.load(std::memory_order_relaxed);
  while (sent < used && status == WriteStatus::Ok) {
    // A signal between the write's return and the new sent mark must not
    // write the same bytes again: it counts the bytes in flight as written.
    sent +=
        WriteOnce(fd_, data_.get() + sent, used - sent, status, lastError_, &inFlightEnd_, used);
    sent_.store(sent, std::memory_order_release);
    inFlightEnd_.store(0, std::memory_order_release);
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
  // A write that the signal came in the middle of (or right after) is the
  // kernel's: what it took cannot be known here, and sending it twice would
  // show it twice. What was collected after it still goes.
  sent = std::max(sent, inFlightEnd_.load(std::memory_order_acquire));
  while (sent < used && status == WriteStatus::Ok) {
    sent += WriteOnce(fd_, data_.get() + sent, used - sent, status, error);
  }
}

WriteStatus OutputChannel::AppendSlow(const char* bytes, std::size_t size) {
  if (size == 0) return WriteStatus::Ok;
  everUsed_.store(true, std::memory_order_relaxed);
  Open();
  WriteStatus status = WriteStatus::Ok;
  if (size > capacity_ - used_.load(std::memory_order_relaxed)) status = Flush();
  if (status != WriteStatus::Ok) return status;
  if (size > capacity_) return WriteFully(fd_, bytes, size, &lastError_);
  // The block is open and has room for the run now.
  TryAppend(bytes, size);
  return WriteStatus::Ok;
}

}  // namespace valscope
