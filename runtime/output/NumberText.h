// The decimal form of a number: sign character, significant digits and a
// decimal exponent, with the precision of the number's type.
#pragma once

#include <cstdint>

#include "runtime/Types.h"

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

// The magnitude of x to 16 significant digits as 0.d1...dn × 10^k, trailing
// zeros removed; zero gives "0" with k = 0, infinities and NaNs give "1#INF",
// "1#NAN" or "1#IND" with k = 1.
DigitString DecimalDigits(double x);

// Rounds digits × 10^e half up to the given number (at least 1) of significant
// digits and drops trailing zeros into e.
void RoundDigits(DigitString& number, int precision);

// Sign, digits and exponent e such that the value is digits × 10^e.
DigitString NumberText(const NumericValue& value);

// The most decimal digits of a 32-bit magnitude, and the bytes that
// WholeNumberDigits writes.
constexpr int WHOLE_NUMBER_DIGITS_WRITTEN = 10;

// The decimal digits of a whole number, most significant first, no leading
// zeros (0 gives "0"), written at out; returns their count, 1 to 10. Always
// writes WHOLE_NUMBER_DIGITS_WRITTEN bytes: those after the digits are zeros
// or digits of no meaning, for the caller to overwrite.
int WholeNumberDigits(std::uint32_t magnitude, char* out);

}  // namespace valscope
