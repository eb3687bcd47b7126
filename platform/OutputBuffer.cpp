#include "platform/OutputBuffer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace valscope {

namespace {

// One write attempt. Interruptions and a full non-blocking descriptor write
// nothing and are retried by the caller; returns false with the status on an
// error that ends the write. Uses only async-signal-safe calls.
bool WriteSome(int fd, const char* data, std::size_t size, std::size_t& written,
               WriteStatus& status) {
  written = 0;
  const ssize_t n = write(fd, data, size);
  if (n > 0) {
    written = static_cast<std::size_t>(n);
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, -1);
    return true;
  }
  status = n < 0 && errno == EPIPE ? WriteStatus::BrokenPipe : WriteStatus::Failed;
  return false;
}

}  // namespace

WriteStatus WriteFully(int fd, const char* data, std::size_t size) {
  WriteStatus status = WriteStatus::Ok;
  std::size_t written = 0;
  while (size > 0) {
    if (!WriteSome(fd, data, size, written, status)) return status;
    data += written;
    size -= written;
  }
  return status;
}

OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : fd_(fd), capacity_(capacity), data_(std::make_unique<char[]>(capacity)) {}

WriteStatus OutputBuffer::Append(std::string_view bytes) {
  if (bytes.empty()) return WriteStatus::Ok;
  everUsed_.store(true);
  WriteStatus status = WriteStatus::Ok;
  if (bytes.size() > capacity_ - used_.load()) status = Flush();
  if (status == WriteStatus::BrokenPipe) return status;
  if (bytes.size() > capacity_) return WriteFully(fd_, bytes.data(), bytes.size());
  const std::size_t used = used_.load();
  std::memcpy(data_.get() + used, bytes.data(), bytes.size());
  used_.store(used + bytes.size());
  return status;
}

WriteStatus OutputBuffer::Flush() {
  WriteStatus status = WriteStatus::Ok;
  std::size_t written = 0;
  for (std::size_t sent = sent_.load(); sent < used_.load(); sent = sent_.load()) {
    if (!WriteSome(fd_, data_.get() + sent, used_.load() - sent, written, status)) break;
    sent_.store(sent + written);
  }
  // The used mark goes first: a signal arriving in between then sees nothing.
  used_.store(0);
  sent_.store(0);
  return status;
}

void OutputBuffer::FlushFromSignal() const {
  WriteStatus status = WriteStatus::Ok;
  std::size_t written = 0;
  const std::size_t used = used_.load();
  for (std::size_t sent = sent_.load(); sent < used; sent += written) {
    if (!WriteSome(fd_, data_.get() + sent, used - sent, written, status)) return;
  }
}

}  // namespace valscope
