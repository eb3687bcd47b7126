#include "runtime/arith/HexText.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace valscope {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;

// The eight nibbles of the pattern, one in each byte, the least significant
// nibble in the least significant byte.
std::uint64_t SpreadNibbles(std::uint32_t pattern) {
  std::uint64_t spread = pattern;
  spread = (spread | (spread << 16)) & 0x0000FFFF0000FFFFu;
  spread = (spread | (spread << 8)) & 0x00FF00FF00FF00FFu;
  spread = (spread | (spread << 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return spread;
}

// Each nibble byte as its digit character: '0' plus the nibble, and 7 more
// for 10 to 15, since 'A' lies 7 past the character after '9'. A nibble of
// 10 or more is the one that carries into bit 4 when 6 is added. No byte
// carries into the next.
std::uint64_t DigitCharacters(std::uint64_t nibbles) {
  const std::uint64_t letters = ((nibbles + 6u * kEveryByte) >> 4) & kEveryByte;
  return nibbles + '0' * kEveryByte + 7u * letters;
}

}  // namespace

const StringDescriptor* HexText(Long value, TempStrings& temps) {
  const auto pattern = static_cast<std::uint32_t>(value);
  std::uint64_t digits = DigitCharacters(SpreadNibbles(pattern));
  // The most significant digit goes first in memory.
  if constexpr (std::endian::native == std::endian::little) digits = __builtin_bswap64(digits);
  std::array<std::uint8_t, sizeof digits> work;
  std::memcpy(work.data(), &digits, sizeof digits);
  // One digit for each started nibble, and one for 0.
  const auto count = static_cast<std::uint16_t>((std::bit_width(pattern | 1u) + 3) / 4);
  return temps.Create(work.data() + work.size() - count, count);
}

const StringDescriptor* OctText(Long value, TempStrings& temps) {
  return PowerOfTwoRadixText(value, 3, temps);
}

const StringDescriptor* PowerOfTwoRadixText(Long value, unsigned bitsPerDigit, TempStrings& temps) {
  static const char DIGITS[] = "0123456789ABCDEF";
  const std::uint32_t mask = (1u << bitsPerDigit) - 1u;
  std::array<std::uint8_t, 32> work{};
  std::size_t first = work.size();
  auto rest = static_cast<std::uint32_t>(value);
  do {
    work[--first] = static_cast<std::uint8_t>(DIGITS[rest & mask]);
    rest >>= bitsPerDigit;
  } while (rest != 0);
  return temps.Create(work.data() + first, static_cast<std::uint16_t>(work.size() - first));
}

}  // namespace valscope
