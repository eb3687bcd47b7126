// The decimal form of a number: sign character, significant digits and a
// decimal exponent, with the precision of the number's type.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "runtime/Types.h"
#include "runtime/output/Extended.h"

namespace valscope {

// Up to 16 digits, or one of "1#INF", "1#NAN", "1#IND".
struct DigitString {
  char sign = ' ';          // ' ' or '-'
  char digits[17] = {'0'};  // NUL-terminated
  int count = 1;            // number of digits
  int exponent = 0;         // k for DecimalDigits, e for NumberText
};

// Precision of a type: 7 below TYPE_DOUBLE, 16 from it on.
int PrecisionOf(TypeCode type);

// An estimate of the number of decimal digits before the point of a value
// with this biased (extended) exponent and these top 8 significand bits (128
// to 255), from a fixed-point base-10 logarithm: for every double, the true
// count or one less.
int EstimateDigitCount(int biasedExponent, int topBits);

// The magnitude of x to 16 significant digits as 0.d1...dn × 10^k, trailing
// zeros removed; zero gives "0" with k = 0, infinities and NaNs give "1#INF",
// "1#NAN" or "1#IND" with k = 1.
DigitString DecimalDigits(double x);

// Rounds digits × 10^e half up to the given number (at least 1) of significant
// digits and drops trailing zeros into e.
void RoundDigits(DigitString& number, int precision);

// Sign, digits and exponent e such that the value is digits × 10^e.
DigitString NumberText(const NumericValue& value);

// The decimal digits of a whole number, most significant first, no leading
// zeros (0 gives "0"), as the bytes of a 128-bit word from its lowest byte
// up, followed by the given byte and then zeros. Made in registers, so that the
// caller can store a whole text at once (the store rule, base/ShortCopy.h).
struct WholeNumberDigits {
  U128 bytes = 0;
  int count = 0;  // 1 to 10
};

inline WholeNumberDigits WholeNumberDigitsOf(std::uint32_t magnitude, std::uint8_t after = 0) {
  // The count of digits. A magnitude whose highest set bit is b has the
  // digits k of 2^b, or k + 1 from 10^k on; kCountSteps[b] is k × 2^32 plus
  // 2^32 - 10^k, so that adding the magnitude carries into the count just
  // when it reaches 10^k (no carry is needed once k is 10).
  static constexpr auto kCountSteps = [] {
    std::array<std::uint64_t, 32> steps{};
    for (int b = 0; b < 32; ++b) {
      std::uint64_t k = 1;
      std::uint64_t power = 10;
      for (; power <= std::uint64_t{1} << b; power *= 10) ++k;
      steps[b] = (k << 32) + (k < 10 ? (std::uint64_t{1} << 32) - power : 0);
    }
    return steps;
  }();
  const auto count =
      static_cast<int>((magnitude + kCountSteps[std::bit_width(magnitude | 1u) - 1]) >> 32);

  // The two digits of 00 to 99, the first in the low byte.
  static constexpr auto kPairs = [] {
    std::array<std::uint16_t, 100> pairs{};
    for (std::uint16_t p = 0; p < 100; ++p) {
      pairs[p] = static_cast<std::uint16_t>(('0' + p / 10) | ('0' + p % 10) << 8);
    }
    return pairs;
  }();

  // All ten digits with their leading zeros, then the leading zeros shifted
  // out: the same work for every length, with no branch on it. The first
  // pair is the magnitude's hundred millions; the low eight digits are read
  // off the fixed-point fraction low / 10^6 with 48 fraction bits (the
  // multiplier rounded up, exact for every low below 10^8), two digits a
  // multiplication by 100.
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 48) - 1;
  const auto pair = [](std::uint64_t p) { return std::uint64_t{kPairs[p]}; };
  const std::uint32_t high = magnitude / 100000000;
  const std::uint32_t low = magnitude - high * 100000000;
  std::uint64_t y = std::uint64_t{low} * 281474977u;  // ceil(2^48 / 10^6)
  std::uint64_t first8 = pair(high) | pair(y >> 48) << 16;
  y = (y & kFraction) * 100;
  first8 |= pair(y >> 48) << 32;
  y = (y & kFraction) * 100;
  first8 |= pair(y >> 48) << 48;
  y = (y & kFraction) * 100;
  const U128 all = first8 | U128{pair(y >> 48) | std::uint64_t{after} << 16} << 64;
  return {all >> (8 * (10 - count)), count};
}

}  // namespace valscope
