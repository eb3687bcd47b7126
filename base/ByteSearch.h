// Searches of a run of bytes a 64-bit word at a time: for a control
// character, and for one given byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ControlMarks.h"

namespace valscope {

// Whether a byte of a run is marked, a 64-bit word at a time. Marks gets a
// word and gives a word whose top bit of some byte is set when, and only
// when, a byte of the word holds. Every byte of each word looked at is a byte
// of the run: words that overlap cover a run that is no multiple of 8, a run
// of 4 to 7 is two 4-byte words side by side, and a run of 1 to 3 is its
// first, middle and last byte with the last repeated. A run of up to 16
// takes one test of the marks of its words together.
template <typename Marks>
[[gnu::always_inline]] inline bool AnyByteOfRun(const std::uint8_t* p, std::size_t n, Marks marks) {
  const auto load = [p]<typename Word>(std::size_t at, Word) {
    Word word;
    std::memcpy(&word, p + at, sizeof word);
    return word;
  };
  if (n > 2 * sizeof(std::uint64_t)) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      if (marks(load(i, std::uint64_t{})) != 0) return true;
    }
    return marks(load(n - 8, std::uint64_t{})) != 0;
  }
  if (n >= 8) return (marks(load(0, std::uint64_t{})) | marks(load(n - 8, std::uint64_t{}))) != 0;
  if (n >= 4) {
    return marks(load(0, std::uint32_t{}) | std::uint64_t{load(n - 4, std::uint32_t{})} << 32) != 0;
  }
  if (n == 0) return false;
  const std::uint64_t last = p[n - 1];
  return marks(p[0] | std::uint64_t{p[n / 2]} << 8 | last * 0x0101010101010100u << 8) != 0;
}

[[gnu::always_inline]] inline bool HasControlCharacter(const std::uint8_t* p, std::size_t n) {
  return AnyByteOfRun(p, n, ControlCharacterMarks);
}

// Whether any of the bytes is the given value: a byte of the word that
// equals it is zero once the word is xored with the value in every byte.
[[gnu::always_inline]] inline bool HasByte(const std::uint8_t* p, std::size_t n,
                                           std::uint8_t value) {
  return AnyByteOfRun(p, n, [value](std::uint64_t word) {
    const std::uint64_t x = word ^ (value * 0x0101010101010101u);
    return (x - 0x0101010101010101u) & ~x & 0x8080808080808080u;
  });
}

}  // namespace valscope
