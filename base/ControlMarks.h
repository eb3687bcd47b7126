// The control characters (bytes below 32) of eight bytes at once.
#pragma once

#include <cstdint>

namespace valscope {

// One top bit per byte of the word that is a control character: a byte that
// subtracting 32 takes below zero while its own top bit is clear. A borrow
// can mark a byte only above one that is marked already, so the word is
// marked at all exactly when it holds a control character, and its lowest
// mark is the lowest such byte.
inline std::uint64_t ControlCharacterMarks(std::uint64_t word) {
  return (word - 0x2020202020202020u) & ~word & 0x8080808080808080u;
}

}  // namespace valscope
