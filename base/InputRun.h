// How much a read of redirected standard input hands out: a run of text that
// ends after its first control character (a byte below 32) at the latest. A
// reader that stops only at a control character (a line end, a break) has
// then used every byte it was given, so nothing is taken from the input that
// it does not use, while text still comes many bytes a read.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/ControlMarks.h"
#include "base/WordLoad.h"

namespace valscope {

// The control characters of the eight bytes at p, one top bit per byte, the
// first byte's lowest.
inline std::uint64_t InputControlMarks(const std::uint8_t* p) {
  return ControlCharacterMarks(LoadFirstByteLowest(p));
}

// The count of bytes up to and including the first control character, given
// the marks of the eight bytes from at on, one of them set.
inline std::size_t RunEndAt(std::size_t at, std::uint64_t marks) {
  return at + static_cast<std::size_t>(std::countr_zero(marks)) / 8 + 1;
}

// The count of bytes up to and including the first control character of the
// count bytes at bytes, or count when there is none. Eight bytes are looked
// at a step; the last step of a count that is no multiple of eight overlaps
// the one before, whose bytes are known to hold no control character.
inline std::size_t InputRunLength(const std::uint8_t* bytes, std::size_t count) {
  if (count < 8) {
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] < 0x20) return i + 1;
    }
    return count;
  }
  std::size_t at = 0;
  for (;;) {
    if (const std::uint64_t marks = InputControlMarks(bytes + at)) return RunEndAt(at, marks);
    if (at + 8 == count) return count;
    at = at + 16 <= count ? at + 8 : count - 8;
  }
}

// Copies the run at the start of the count bytes at from to `to`, which has
// room for count bytes, and returns its length (InputRunLength). The bytes go
// eight at a time while eight are left, so the bytes of `to` after the run
// may be written as well, up to count; they are left as scratch.
inline std::size_t CopyInputRun(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    // Loaded once: the store to `to` might alias `from` for the compiler,
    // which would then load the same bytes again for their marks.
    std::uint64_t word;
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(to + at, &word, sizeof word);
    if (const std::uint64_t marks = ControlCharacterMarks(FirstByteLowest(word))) {
      return RunEndAt(at, marks);
    }
  }
  for (; at < count; ++at) {
    to[at] = from[at];
    if (from[at] < 0x20) return at + 1;
  }
  return count;
}

}  // namespace valscope
