// Eight bytes taken as one 64-bit word with the first byte in its lowest
// byte, whatever the machine's byte order, so that a word's tests and
// arithmetic read the bytes in the order they stand.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace valscope {

// A word loaded in the machine's order, turned to the first byte lowest.
inline std::uint64_t FirstByteLowest(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// The eight bytes at p, the first in the lowest byte.
inline std::uint64_t LoadFirstByteLowest(const std::uint8_t* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return FirstByteLowest(word);
}

}  // namespace valscope
