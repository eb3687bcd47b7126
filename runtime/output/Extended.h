// The double-extended floating-point format: sign, 15-bit biased exponent and
// a 64-bit significand with an explicit integer bit. Number text and the field
// scanner scale by powers of ten in it; every product is rounded to the 64-bit
// significand, to nearest with ties to even.
#pragma once

#include <cstdint>

namespace valscope {

// Unsigned 128-bit integers: the exact product of two significands, and the
// wide fixed-point fractions worked on with them.
__extension__ using U128 = unsigned __int128;

struct Extended {
  bool negative = false;
  std::uint16_t exponent = 0;     // biased by 16383; 0 with significand 0 is zero
  std::uint64_t significand = 0;  // bit 63 set for every non-zero normal value

  static constexpr int kBias = 16383;
  bool IsZero() const { return significand == 0; }
  bool operator==(const Extended&) const = default;
};

// Exact conversions.
Extended ExtendedFromDouble(double value);
Extended ExtendedFromUnsigned(std::uint64_t value);

// a × b rounded to a 64-bit significand, to nearest, ties to even.
Extended ExtendedMultiply(const Extended& a, const Extended& b);

// Compares magnitudes: negative, zero or positive as |a| <, =, > |b|.
int ExtendedCompareMagnitude(const Extended& a, const Extended& b);

// Rounds to the nearest double, ties to even; a magnitude below the smallest
// normal double becomes a denormal or zero, one beyond the largest finite
// double becomes an infinity.
double ExtendedToDouble(const Extended& value);

}  // namespace valscope
