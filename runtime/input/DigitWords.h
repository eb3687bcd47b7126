// The value of each digit character, and digits read eight bytes at a time:
// the bytes are loaded as one 64-bit word, the first character in its lowest
// byte, tested for digits byte by byte with no carry from one byte into the
// next, and joined in pairs, the pairs in fours and the fours in one, each
// step by one multiply.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/WordLoad.h"

namespace valscope {

// The value of the eight decimal digits at p, in value; false when one of
// the eight characters is no digit. Every byte is a digit when its high half
// is 3 and stays 3 with 6 added (0x30 to 0x39).
inline bool ReadEightDigits(const std::uint8_t* p, std::uint64_t& value) {
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0u;
  std::uint64_t word = LoadFirstByteLowest(p);
  if (((word & kHighHalves) | (((word + 0x0606060606060606u) & kHighHalves) >> 4)) !=
      0x3333333333333333u)
    return false;
  word = ((word & 0x0F0F0F0F0F0F0F0Fu) * (10 * 256 + 1)) >> 8;
  word = ((word & 0x00FF00FF00FF00FFu) * (100 * 65536 + 1)) >> 16;
  value = ((word & 0x0000FFFF0000FFFFu) * ((10000ull << 32) + 1)) >> 32;
  return true;
}

// The value of a character that is no digit of any radix.
inline constexpr std::uint8_t kNotADigit = 99;

// The value of each character as a digit of any radix up to 36 ("0" to "9",
// then "A" to "Z" in either case), kNotADigit for every other character: a
// character is a digit of radix r when its value is below r.
inline constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotADigit);
  for (std::uint8_t digit = 0; digit < 10; ++digit) values['0' + digit] = digit;
  for (std::uint8_t letter = 0; letter < 26; ++letter) {
    values['A' + letter] = static_cast<std::uint8_t>(letter + 10);
    values['a' + letter] = static_cast<std::uint8_t>(letter + 10);
  }
  return values;
}();

// The start of a plain whole decimal number: an optional sign and the
// digits that follow it at once, as ReadWholeDigits finds them.
struct WholeDigits {
  const std::uint8_t* first;  // the first digit, just after the sign
  const std::uint8_t* end;    // just after the last digit read; first when none
  std::uint64_t value;        // the value of the digits read
  bool negative;              // the sign is "-"
};

// Reads an optional "+" or "-" at p and then up to ten decimal digits, none
// from limit on: eight in one word when they lie before limit, the rest one
// at a time. Whether the number goes on after them is the caller's to judge.
// A sign at limit leaves no digit read. p must not lie beyond limit, nor
// limit beyond the zero byte that ends the text.
[[gnu::always_inline]] inline WholeDigits ReadWholeDigits(const std::uint8_t* p,
                                                          const std::uint8_t* limit) {
  constexpr std::ptrdiff_t kMostDigits = 10;
  WholeDigits read{};
  read.negative = *p == '-';
  if (read.negative || *p == '+') ++p;
  read.first = p;
  // After a sign at limit, stop lies before p and no digit is read.
  const std::uint8_t* const stop = limit - p > kMostDigits ? p + kMostDigits : limit;
  std::uint64_t value = 0;
  if (stop - p >= 8 && ReadEightDigits(p, value)) p += 8;
  for (unsigned digit; p < stop && (digit = *p - unsigned{'0'}) < 10; ++p)
    value = value * 10 + digit;
  read.value = value;
  read.end = p;
  return read;
}

// The hexadecimal digits ("0" to "9", "A" to "F" in either case) that start
// the eight bytes at p: their count, 0 to 8, and the value of that many, in
// value. A byte is looked at without its top bit, so that no test carries
// into the next byte, and a byte with the top bit set is no digit; the
// letters are looked for with bit 5 set, which makes a capital letter a
// small one.
inline int ReadHexDigitWord(const std::uint8_t* p, std::uint32_t& value) {
  constexpr std::uint64_t kEvery = 0x0101010101010101u;
  constexpr std::uint64_t kTopBits = 0x80 * kEvery;
  const std::uint64_t word = LoadFirstByteLowest(p);
  const std::uint64_t plain = word & 0x7F * kEvery;
  const std::uint64_t low = plain | 0x20 * kEvery;
  const std::uint64_t seven = ~word & kTopBits;
  // A byte b of bytes is at least c when b + (0x80 - c) reaches its top bit.
  const auto atLeast = [](std::uint64_t bytes, std::uint64_t c) {
    return bytes + (0x80 - c) * kEvery;
  };
  const std::uint64_t digits = atLeast(plain, '0') & ~atLeast(plain, '9' + 1) & seven;
  const std::uint64_t letters = atLeast(low, 'a') & ~atLeast(low, 'f' + 1) & seven;
  const int count = std::countr_zero(~(digits | letters) & kTopBits) / 8;
  if (count == 0) return 0;
  // Each digit's value in its byte: the low half, and 9 more for a letter.
  std::uint64_t nibbles = (plain & 0x0F * kEvery) + 9 * (letters >> 7);
  // The digits moved up to the top bytes, the bytes below them zeros, which
  // lead the number.
  nibbles <<= 8 * (8 - count);
  nibbles = ((nibbles * (16 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFu;
  nibbles = ((nibbles * (256 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFu;
  value = static_cast<std::uint32_t>((nibbles * ((65536ull << 32) + 1)) >> 32);
  return count;
}

}  // namespace valscope
