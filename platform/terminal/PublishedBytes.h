// Bytes prepared for a signal handler to write: the program prepares them
// ahead (a terminal's ending), the handler may come at any moment and must
// write a whole version, never one half made. Two buffers take turns: the
// new bytes go into the one the handler is not pointed at, and only then is
// it pointed there.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace valscope {

template <std::size_t Capacity>
class PublishedBytes {
 public:
  // Prepares the bytes, or nothing when they do not fit and whole is set
  // (else as many as fit). Not for a signal handler.
  void Publish(std::string_view bytes, bool whole) {
    const int next = current_.load() == 0 ? 1 : 0;
    Buffer& buffer = buffers_[static_cast<std::size_t>(next)];
    buffer.size = bytes.size() <= Capacity ? bytes.size() : whole ? 0 : Capacity;
    std::memcpy(buffer.bytes.data(), bytes.data(), buffer.size);
    current_.store(next);
  }
  // The bytes published last; empty before the first. Async-signal-safe.
  std::string_view Current() const {
    const int current = current_.load();
    if (current < 0) return {};
    const Buffer& buffer = buffers_[static_cast<std::size_t>(current)];
    return {buffer.bytes.data(), buffer.size};
  }

 private:
  struct Buffer {
    std::array<char, Capacity> bytes{};
    std::size_t size = 0;
  };
  std::array<Buffer, 2> buffers_;
  std::atomic<int> current_{-1};  // the buffer a handler writes, -1: none yet
};

}  // namespace valscope
