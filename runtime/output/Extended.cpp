// Software double-extended arithmetic: exact conversions, a correctly rounded
// product and rounding to a double. Values are kept normal (bit 63 of the
// significand set); results too small for the 15-bit exponent become zero and
// results too large become infinity, which no double operand scaled by the
// power-of-ten table can reach.
#include "runtime/output/Extended.h"

#include <bit>
#include <cstring>

namespace valscope {
namespace {

constexpr std::uint16_t kMaxExponent = 0x7FFF;  // infinities and NaNs
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

constexpr int kDoubleBias = 1023;
constexpr int kDoubleFractionBits = 52;
constexpr std::uint64_t kDoubleFractionMask = (std::uint64_t{1} << kDoubleFractionBits) - 1;

bool IsSpecial(const Extended& x) {
  return x.exponent == kMaxExponent;
}
bool IsNaN(const Extended& x) {
  return IsSpecial(x) && (x.significand << 1) != 0;
}

Extended Infinity(bool negative) {
  return {negative, kMaxExponent, kIntegerBit};
}

// A non-zero finite value as significand × 2^(exponent - bias - 63), with the
// significand shifted so that bit 63 is set; the exponent may then leave the
// 15-bit range, which the callers resolve.
struct Unpacked {
  int exponent;
  std::uint64_t significand;
};

Unpacked Unpack(const Extended& x) {
  // A zero exponent with a non-zero significand is a denormal of scale 2^(1 - bias).
  int exponent = x.exponent == 0 ? 1 : x.exponent;
  const int shift = std::countl_zero(x.significand);
  return {exponent - shift, x.significand << shift};
}

// value >> shift rounded to nearest, ties to even; any shift is allowed.
U128 ShiftRightRounded(U128 value, int shift) {
  if (shift <= 0) return value;
  if (shift > 127) return 0;  // below a quarter of the last unit
  const U128 kept = value >> shift;
  const U128 rest = value - (kept << shift);
  const U128 half = U128{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) return kept + 1;
  return kept;
}

// Rounds the product of two significands, worth product × 2^(exponent - bias - 126)
// and lying in [2^126, 2^128), to 64 bits and applies the 15-bit exponent range.
Extended Pack(bool negative, int exponent, U128 product) {
  int shift = 63;
  if ((product >> 127) != 0) {
    shift = 64;
    ++exponent;
  }
  U128 rounded = ShiftRightRounded(product, shift);
  if ((rounded >> 64) != 0) {  // rounding carried into a new binade
    rounded >>= 1;
    ++exponent;
  }
  if (exponent >= kMaxExponent) return Infinity(negative);
  if (exponent < 1) return {negative, 0, 0};
  return {negative, static_cast<std::uint16_t>(exponent), static_cast<std::uint64_t>(rounded)};
}

}  // namespace

Extended ExtendedFromDouble(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> kDoubleFractionBits) & 0x7FF);
  const std::uint64_t fraction = bits & kDoubleFractionMask;
  if (biased == 0x7FF) {
    // The fraction moves to the top of the significand, below the integer bit.
    return {negative, kMaxExponent, kIntegerBit | (fraction << 11)};
  }
  if (biased == 0) {
    if (fraction == 0) return {negative, 0, 0};
    // Denormal: fraction × 2^-1074.
    const int shift = std::countl_zero(fraction);
    const int exponent = Extended::kBias + 63 - 1074 - shift;
    return {negative, static_cast<std::uint16_t>(exponent), fraction << shift};
  }
  const int exponent = biased - kDoubleBias + Extended::kBias;
  const std::uint64_t significand = ((std::uint64_t{1} << kDoubleFractionBits) | fraction) << 11;
  return {negative, static_cast<std::uint16_t>(exponent), significand};
}

Extended ExtendedFromUnsigned(std::uint64_t value) {
  if (value == 0) return {};
  const int shift = std::countl_zero(value);
  return {false, static_cast<std::uint16_t>(Extended::kBias + 63 - shift), value << shift};
}

Extended ExtendedMultiply(const Extended& a, const Extended& b) {
  const bool negative = a.negative != b.negative;
  if (IsNaN(a)) return a;
  if (IsNaN(b)) return b;
  if (IsSpecial(a) || IsSpecial(b)) {
    // Infinity times zero is the indefinite NaN; times anything else an infinity.
    if (a.IsZero() || b.IsZero()) return {true, kMaxExponent, kIntegerBit | kQuietBit};
    return Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) return {negative, 0, 0};
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  const U128 product = static_cast<U128>(x.significand) * y.significand;
  // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128).
  return Pack(negative, x.exponent + y.exponent - Extended::kBias, product);
}

int ExtendedCompareMagnitude(const Extended& a, const Extended& b) {
  if (a.IsZero() || b.IsZero()) return (a.IsZero() ? 0 : 1) - (b.IsZero() ? 0 : 1);
  const Unpacked x = Unpack(a);
  const Unpacked y = Unpack(b);
  if (x.exponent != y.exponent) return x.exponent < y.exponent ? -1 : 1;
  if (x.significand != y.significand) return x.significand < y.significand ? -1 : 1;
  return 0;
}

double ExtendedToDouble(const Extended& value) {
  std::uint64_t bits = value.negative ? std::uint64_t{1} << 63 : 0;
  if (IsSpecial(value)) {
    // Keeps the top 52 fraction bits of a NaN, and keeps a NaN a NaN.
    std::uint64_t fraction = (value.significand << 1) >> 12;
    if ((value.significand << 1) != 0 && fraction == 0) fraction = std::uint64_t{1} << 51;
    bits |= (std::uint64_t{0x7FF} << kDoubleFractionBits) | fraction;
  } else if (!value.IsZero()) {
    const Unpacked x = Unpack(value);
    // x = significand × 2^(e - 63) with e the unbiased exponent.
    const int e = x.exponent - Extended::kBias;
    if (e > kDoubleBias) {
      bits |= std::uint64_t{0x7FF} << kDoubleFractionBits;
    } else {
      // Normal doubles keep 53 bits; below 2^-1022 the last unit is 2^-1074.
      const int shift = e >= 1 - kDoubleBias ? 11 : 11 + (1 - kDoubleBias - e);
      const auto rounded = static_cast<std::uint64_t>(ShiftRightRounded(x.significand, shift));
      // The integer bit of a normal result adds one to the biased exponent, so
      // a carry out of the fraction, or out of the denormal range, or past the
      // largest finite double into infinity, falls out of the addition.
      const int biasedBelow = e >= 1 - kDoubleBias ? e + kDoubleBias - 1 : 0;
      bits |= (static_cast<std::uint64_t>(biasedBelow) << kDoubleFractionBits) + rounded;
    }
  }
  double result = 0;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

}  // namespace valscope
