#include "platform/posix/OutputChannel.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace valscope {
namespace {

// One write attempt of at most limit bytes: the count written, or 0 when
// nothing was written (an interruption, a full non-blocking descriptor after
// waiting for room, or a write refused as too long for one datagram, after
// which limit is halved: all to be tried again; or an error that ends the
// write, which sets status and error). inFlight, when given, holds the end of
// the bytes handed to write(2) (from inFlightStart) for exactly as long as
// the call and its result are not yet counted by the caller. Uses
// async-signal-safe calls only.
std::size_t WriteOnce(int fd, const char* data, std::size_t size, std::size_t& limit,
                      WriteStatus& status, int& error, std::atomic<std::size_t>* inFlight = nullptr,
                      std::size_t inFlightStart = 0) {
  const std::size_t chunk = std::min(size, limit);
  if (inFlight != nullptr) inFlight->store(inFlightStart + chunk, std::memory_order_release);
  const ssize_t n = write(fd, data, chunk);
  if (n > 0) return static_cast<std::size_t>(n);
  const int failure = errno;
  if (inFlight != nullptr) inFlight->store(0, std::memory_order_release);
  if (n < 0 && failure == EINTR) return 0;
  if (n < 0 && (failure == EAGAIN || failure == EWOULDBLOCK)) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, -1);
    return 0;
  }
  // A datagram socket takes each write as one datagram, and refuses one
  // larger than its send buffer: the bytes go in smaller datagrams, in order,
  // as a stream's reader expects them.
  if (n < 0 && failure == EMSGSIZE && chunk > 1) {
    limit = chunk / 2;
    return 0;
  }
  error = n < 0 ? failure : EIO;
  status = error == EPIPE ? WriteStatus::BrokenPipe : WriteStatus::Failed;
  return 0;
}

// Writes all the bytes in writes of at most limit bytes (which a refused
// datagram lowers), as WriteFully does.
WriteStatus WriteAll(int fd, const char* data, std::size_t size, std::size_t& limit, int& error) {
  WriteStatus status = WriteStatus::Ok;
  while (size > 0 && status == WriteStatus::Ok) {
    const std::size_t n = WriteOnce(fd, data, size, limit, status, error);
    data += n;
    size -= n;
  }
  return status;
}

}  // namespace

WriteStatus WriteFully(int fd, const char* data, std::size_t size, int* error) {
  std::size_t limit = kNoWriteLimit;
  int failure = 0;
  const WriteStatus status = WriteAll(fd, data, size, limit, failure);
  if (error != nullptr) *error = failure;
  return status;
}

OutputChannel::OutputChannel(int fd, std::size_t capacity) : OutputBlock(capacity), fd_(fd) {}

WriteStatus OutputChannel::Flush() {
  WriteStatus status = WriteStatus::Ok;
  const std::size_t used = Collected(std::memory_order_relaxed);
  std::size_t sent = sent_.load(std::memory_order_relaxed);
  std::size_t limit = writeLimit_.load(std::memory_order_relaxed);
  while (sent < used && status == WriteStatus::Ok) {
    // A signal between the write's return and the new sent mark must not
    // write the same bytes again: it counts the bytes in flight as written.
    sent +=
        WriteOnce(fd_, Bytes() + sent, used - sent, limit, status, lastError_, &inFlightEnd_, sent);
    writeLimit_.store(limit, std::memory_order_relaxed);
    sent_.store(sent, std::memory_order_release);
    inFlightEnd_.store(0, std::memory_order_release);
  }
  // The used mark goes first: a signal arriving in between then sees nothing.
  Empty();
  sent_.store(0, std::memory_order_release);
  return status;
}

void OutputChannel::FlushFromSignal() const {
  WriteStatus status = WriteStatus::Ok;
  int error = 0;
  const std::size_t used = Collected(std::memory_order_acquire);
  std::size_t sent = sent_.load(std::memory_order_acquire);
  // A write that the signal came in the middle of (or right after) is the
  // kernel's: what it took cannot be known here, and sending it twice would
  // show it twice. What was collected after it still goes.
  sent = std::max(sent, inFlightEnd_.load(std::memory_order_acquire));
  std::size_t limit = writeLimit_.load(std::memory_order_relaxed);
  while (sent < used && status == WriteStatus::Ok) {
    sent += WriteOnce(fd_, Bytes() + sent, used - sent, limit, status, error);
  }
}

WriteStatus OutputChannel::AppendSlow(std::string_view bytes) {
  const std::size_t size = bytes.size();
  if (size == 0) return WriteStatus::Ok;
  everUsed_.store(true, std::memory_order_relaxed);
  Open();
  WriteStatus status = WriteStatus::Ok;
  if (size > Room()) status = Flush();
  if (status != WriteStatus::Ok) return status;
  if (size > Capacity()) {
    std::size_t limit = writeLimit_.load(std::memory_order_relaxed);
    status = WriteAll(fd_, bytes.data(), size, limit, lastError_);
    writeLimit_.store(limit, std::memory_order_relaxed);
    return status;
  }
  // The block is open and has room for the run now.
  TryAppend(bytes.data(), size);
  return WriteStatus::Ok;
}

}  // namespace valscope
