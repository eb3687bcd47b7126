// Turns each byte typed at the terminal into one key record, as a PC
// keyboard gives it: the character with the scan code of its key on a US
// layout. It has the shape of the full key decoder (Feed, Next, Pending,
// Timeout), so that one can take its place; it knows no escape sequences.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/Os2Services.h"

namespace valscope {

// The key record of one byte: chChar is the byte and chScan its key's scan
// code (0 when unknown); byte 127 is Backspace (8) and byte 0 is Ctrl+2
// (chChar 0, chScan 3).
KBDKEYINFO KeyFromByte(std::uint8_t byte);

class ByteKeyReader {
 public:
  explicit ByteKeyReader(bool /*utf8*/ = true) {}

  void Feed(const std::uint8_t* bytes, std::size_t count) {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
  }
  std::optional<KBDKEYINFO> Next();
  bool Pending() const { return false; }  // every byte is a whole key
  void Timeout() {}

 private:
  std::deque<std::uint8_t> bytes_;
};

}  // namespace valscope
