// Decimal digits of a number: the magnitude is scaled into [0.1, 1) in
// double-extended precision and its digits are then read from a 72-bit binary
// fraction in exact integer arithmetic.
#include "runtime/output/NumberText.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "runtime/output/Extended.h"
#include "runtime/output/PowerOfTen.h"

namespace valscope {
namespace {

constexpr int kMaxDigits = 16;
constexpr int kGuardBits = 8;
constexpr int kFractionBits = 64 + kGuardBits;
constexpr U128 kFractionMask = (U128{1} << kFractionBits) - 1;

// Half a unit of the sixteenth decimal place, in units of 2^-64.
constexpr std::uint64_t kRoundingBias = 922;

// 1 - 922 × 2^-64: a scaled value at or above it would reach 1 once the
// rounding bias is added, so it is scaled down by one more power of ten.
constexpr Extended kScalingThreshold{false, Extended::kBias - 1, 0xFFFFFFFFFFFFFC66};

// Biased exponent of the values in [0.5, 1).
constexpr int kHalfExponent = Extended::kBias - 1;

void SetDigits(DigitString& number, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(number.digits, text, length + 1);
  number.count = static_cast<int>(length);
}

const char* SpecialText(std::uint64_t bits) {
  constexpr std::uint64_t kFractionMaskDouble = (std::uint64_t{1} << 52) - 1;
  constexpr std::uint64_t kLow48 = (std::uint64_t{1} << 48) - 1;
  if ((bits & kFractionMaskDouble) == 0) return "1#INF";
  if ((bits >> 48) == 0xFFF8 && (bits & kLow48) == 0) return "1#IND";
  return "1#NAN";
}

// The estimate's fixed-point base-10 logarithm, in units of 1/65536:
// log10(2) is 19728.30 of them; the 0.30 left over comes back as 77 for each
// 256 of the exponent (0.30 * 256); the top significand byte (128 to 255, the
// significand from 1 to 2) counts as the line from log10(1) to log10(2),
// 154 a step (19728.30 / 128), which lies below the logarithm.
constexpr std::int32_t kLog10Of2 = 19728;
constexpr std::int32_t kLog10Of2Rest = 77;
constexpr std::int32_t kTopByteStep = 154;
constexpr std::int32_t kExtendedBias = Extended::kBias;
constexpr std::int32_t kOne = 65536;
// The exponent's bias and the top byte's 128 taken off, and one added (the
// count of digits before the point is the logarithm's whole part plus one).
constexpr std::int32_t kCentredOffset =
    kExtendedBias * kLog10Of2 + (kExtendedBias / 256) * kLog10Of2Rest + 128 * kTopByteStep - kOne;
// A margin taken off the sum: what is left of the original's offset,
// 323162868, once the parts above are taken off. No reasoning about the
// logarithm fixes it: every margin from -21 to 63700 units keeps the estimate
// at the true count or one less for every double's exponent (subnormals
// included) and top byte, and no other margin in that room gives every one
// of them the estimate that this one gives. The estimate
// decides whether a value is scaled once or twice, which can move the
// rounding of its last digit, so the original's margin is kept as it is.
constexpr std::int32_t kEstimateMargin = 17;
constexpr std::int32_t kEstimateOffset = kCentredOffset + kEstimateMargin;
static_assert(kEstimateOffset == 323162868);

// A 16-bit or 32-bit integer has at most 10 digits, fewer than either
// type's precision, so its digits are exact: they are read off the integer
// itself, with the trailing zeros dropped into the exponent, as the general
// path gives them.
DigitString IntegerText(std::int32_t value) {
  DigitString number;
  if (value == 0) return number;  // blank, "0", exponent 0
  number.sign = value < 0 ? '-' : ' ';
  const std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const WholeNumberDigits whole = WholeNumberDigitsOf(magnitude);
  std::memcpy(number.digits, &whole.bytes, sizeof whole.bytes);
  int count = whole.count;
  int exponent = 0;
  while (number.digits[count - 1] == '0') {  // the first digit is never 0
    --count;
    ++exponent;
  }
  number.digits[count] = '\0';
  number.count = count;
  number.exponent = exponent;
  return number;
}

}  // namespace

int EstimateDigitCount(int biasedExponent, int topBits) {
  const std::int32_t e = biasedExponent;
  const std::int32_t s =
      e * kLog10Of2 + (e / 256) * kLog10Of2Rest + topBits * kTopByteStep - kEstimateOffset;
  return s >> 16;  // arithmetic shift: rounds toward minus infinity
}

int PrecisionOf(TypeCode type) {
  return type < TYPE_DOUBLE ? 7 : kMaxDigits;
}

DigitString DecimalDigits(double x) {
  DigitString number;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  if ((bits << 1) == 0) return number;  // zero of either sign: blank, "0", k = 0
  number.sign = (bits >> 63) != 0 ? '-' : ' ';
  if (((bits >> 52) & 0x7FF) == 0x7FF) {
    SetDigits(number, SpecialText(bits));
    number.exponent = 1;
    return number;
  }

  Extended y = ExtendedFromDouble(x);
  y.negative = false;
  int k = EstimateDigitCount(y.exponent, static_cast<int>(y.significand >> 56));
  y = ScaleByPowerOfTen(y, -k);
  if (ExtendedCompareMagnitude(y, kScalingThreshold) >= 0) {
    ++k;
    y = ExtendedMultiply(y, PowersOfTen().negative[0]);
  }

  // y < 1 as a 72-bit fraction: 64 fraction bits and 8 guard bits below them.
  // y lies in [0.1, 1), so the shift is at most 3 and moves significand bits
  // into the guard bits only: no bit is lost.
  const int shift = kHalfExponent - y.exponent;
  U128 fraction = (static_cast<U128>(y.significand) << kGuardBits) >> shift;
  fraction += static_cast<U128>(kRoundingBias) << kGuardBits;

  for (int i = 0; i < kMaxDigits; ++i) {
    fraction *= 10;
    number.digits[i] = static_cast<char>('0' + static_cast<int>(fraction >> kFractionBits));
    fraction &= kFractionMask;
  }
  int count = kMaxDigits;
  while (count > 1 && number.digits[count - 1] == '0') --count;
  number.digits[count] = '\0';
  number.count = count;
  number.exponent = k;
  return number;
}

void RoundDigits(DigitString& number, int precision) {
  char* digits = number.digits;
  int count = number.count;
  int exponent = number.exponent;
  if (count > precision && precision >= 1) {
    const bool roundUp = digits[precision] >= '5';
    exponent += count - precision;
    count = precision;
    if (roundUp) {
      // Nines that carry become trailing zeros and are dropped at once.
      while (count > 0 && digits[count - 1] == '9') {
        --count;
        ++exponent;
      }
      if (count == 0) {
        digits[0] = '1';
        count = 1;
      } else {
        ++digits[count - 1];
      }
    }
  }
  int zeros = 0;
  while (zeros < count && digits[count - 1 - zeros] == '0') ++zeros;
  if (zeros == count) {
    count = 1;  // all zeros: the single digit 0, the exponent as it was
  } else {
    count -= zeros;
    exponent += zeros;
  }
  digits[count] = '\0';
  number.count = count;
  number.exponent = exponent;
}

DigitString NumberText(const NumericValue& value) {
  if (value.type == TYPE_LONG) return IntegerText(value.longValue);
  if (value.type == TYPE_INTEGER) return IntegerText(value.integer);
  DigitString number = DecimalDigits(value.Widen());
  const bool isZero = number.count == 1 && number.digits[0] == '0';
  if (!isZero) number.exponent -= number.count;  // 0.d1...dn × 10^k = d1...dn × 10^(k-n)
  RoundDigits(number, PrecisionOf(value.type));
  return number;
}

}  // namespace valscope
