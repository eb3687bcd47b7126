/*
 * Tests the conversion from binary numbers to decimal digits stage by stage: the digit-count
 * estimate, the sixteen-digit conversion of doubles, the rounding to a given precision, and the
 * sign, digits and exponent that result for each numeric type. Table tests pin exact results, and
 * a random test compares the digits with those of snprintf. The stages share one digit structure,
 * but its exponent field is relative to the first digit after DecimalDigits and to the last digit
 * after NumberText.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/output/NumberLayout.h"
#include "runtime/output/NumberText.h"

namespace valscope {
namespace {

// A decimal literal cannot name a particular NaN, so the cases give its bits.
double DoubleOf(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}
// For singles whose exact bits matter: 0x3C23D70A is slightly less than .01 and must still print
// as .01.
float SingleOf(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

std::string Printed(const NumericValue& value) {
  char buffer[NUMBER_TEXT_BUFFER_SIZE];
  const std::size_t length = LayOutNumber(value, buffer);
  EXPECT_EQ(length, std::strlen(buffer));
  return buffer;
}

// The value is digits × 10^exponent, with the digits read as a whole number: the single 12345678
// is 1234568 and 1. For infinities and NaNs the digits are text such as 1#INF, and the exponent -4
// puts the point after the 1, giving 1.#INF.
struct NumberTextCase {
  const char* name;
  NumericValue value;
  char sign;
  const char* digits;
  int exponent;
  const char* printed;
};

// The digit estimate for every double's exponent (subnormals included) and
// top significand byte: never above the true count of any value that has
// them, never two below.
TEST(DecimalDigits, DigitEstimateIsTheTrueCountOrOneLess) {
  constexpr int kBias = 16383;
  // Counts the digits before the decimal point: 123.456 has the logarithm 2.09, so 3. Below one
  // the count falls to zero and under: 0.05 has -1.3, rounded down to -2, so -1.
  const auto count = [](long double value) {
    const long double log = std::log10(value);
    const long double whole = std::floor(log);
    return static_cast<int>(whole) + 1;
  };
  for (int e = kBias - 1074; e <= kBias + 1023; ++e) {
    for (int top = 128; top <= 255; ++top) {
      // A top byte of 128 stands for 1.0, hence the 7 taken off the exponent. The values with this
      // exponent and top byte run from low up to, but not including, high. The last high is
      // 2^1024, beyond a double, so the arithmetic is in long double.
      const long double low = std::ldexp(static_cast<long double>(top), e - kBias - 7);
      const long double high = std::ldexp(static_cast<long double>(top + 1), e - kBias - 7);
      // The values below high: one digit fewer when high is a power of ten.
      const long double highLog = std::log10(high);
      // With e - kBias = 3 and top 159, high is exactly 10: its own count is 2, but the values
      // just below it have 1 digit.
      const int highCount = count(high) - (highLog == std::floor(highLog) ? 1 : 0);
      const int estimate = EstimateDigitCount(e, top);
      // Low has the fewest digits of the range and the values just below high have the most, so
      // these two checks cover everything between.
      ASSERT_LE(estimate, count(low)) << "exponent " << e << ", top byte " << top;
      ASSERT_GE(estimate, highCount - 1) << "exponent " << e << ", top byte " << top;
    }
  }
}

TEST(NumberText, GivesSignDigitsAndExponentOfEachType) {
  // Trailing zeros move into the exponent, so the long 1000000 is 1 and 6 while 1024 keeps its
  // digits. Zero has one digit, exponent 0 and a blank sign, even as negative zero. NaNs are told
  // apart by their bits: 0xFFF8000000000000 prints as IND, and with one more payload bit set it
  // prints as NAN.
  const std::vector<NumberTextCase> cases = {
      {"long 0", NumericValue::OfLong(0), ' ', "0", 0, " 0"},
      {"long 1", NumericValue::OfLong(1), ' ', "1", 0, " 1"},
      {"long -1", NumericValue::OfLong(-1), '-', "1", 0, "-1"},
      {"long 1024", NumericValue::OfLong(1024), ' ', "1024", 0, " 1024"},
      {"long 1000000", NumericValue::OfLong(1000000), ' ', "1", 6, " 1000000"},
      {"long 1048575", NumericValue::OfLong(1048575), ' ', "1048575", 0, " 1048575"},
      {"long max", NumericValue::OfLong(2147483647), ' ', "2147483647", 0, " 2147483647"},
      {"long min", NumericValue::OfLong(-2147483647 - 1), '-', "2147483648", 0, "-2147483648"},
      {"long -2048", NumericValue::OfLong(-2048), '-', "2048", 0, "-2048"},
      {"integer min", NumericValue::OfInteger(-32768), '-', "32768", 0, "-32768"},
      {"single 0.1", NumericValue::OfSingle(0.1f), ' ', "1", -1, " .1"},
      {"single 1E7", NumericValue::OfSingle(10000000.0f), ' ', "1", 7, " 1E+07"},
      {"single 12345678", NumericValue::OfSingle(12345678.0f), ' ', "1234568", 1, " 1.234568E+07"},
      {"double 1/3", NumericValue::OfDouble(1.0 / 3.0), ' ', "3333333333333333", -16,
       " .3333333333333333"},
      // Rounding to 7 digits carries through the nines and shortens the digits.
      {"single 0.49999997", NumericValue::OfSingle(0.49999997f), ' ', "5", -1, " .5"},
      {"single 1.9999999", NumericValue::OfSingle(1.9999999f), ' ', "2", 0, " 2"},
      // ... and through all seven digits into a new leading one.
      {"single 0.0099999998", NumericValue::OfSingle(SingleOf(0x3C23D70A)), ' ', "1", -2, " .01"},
      {"single 99999997952", NumericValue::OfSingle(SingleOf(0x51BA43B7)), ' ', "1", 11, " 1E+11"},
      {"single 1000000", NumericValue::OfSingle(1000000.0f), ' ', "1", 6, " 1000000"},
      {"negative zero", NumericValue::OfDouble(-0.0), ' ', "0", 0, " 0"},
      {"negative single zero", NumericValue::OfSingle(-0.0f), ' ', "0", 0, " 0"},
      {"infinity", NumericValue::OfDouble(INFINITY), ' ', "1#INF", -4, " 1.#INF"},
      {"negative infinity", NumericValue::OfDouble(-INFINITY), '-', "1#INF", -4, "-1.#INF"},
      {"single infinity", NumericValue::OfSingle(INFINITY), ' ', "1#INF", -4, " 1.#INF"},
      {"quiet NaN", NumericValue::OfDouble(DoubleOf(0x7FF8000000000000)), ' ', "1#NAN", -4,
       " 1.#NAN"},
      {"signalling NaN", NumericValue::OfDouble(DoubleOf(0x7FF0000000000001)), ' ', "1#NAN", -4,
       " 1.#NAN"},
      {"indefinite", NumericValue::OfDouble(DoubleOf(0xFFF8000000000000)), '-', "1#IND", -4,
       "-1.#IND"},
      {"negative NaN with payload", NumericValue::OfDouble(DoubleOf(0xFFF8000000000001)), '-',
       "1#NAN", -4, "-1.#NAN"},
  };
  for (const auto& c : cases) {
    const DigitString number = NumberText(c.value);
    EXPECT_EQ(number.sign, c.sign) << c.name;
    EXPECT_STREQ(number.digits, c.digits) << c.name;
    EXPECT_EQ(number.count, static_cast<int>(std::strlen(c.digits))) << c.name;
    EXPECT_EQ(number.exponent, c.exponent) << c.name;
    // The laid-out text is checked beside the parts: 1 and 7 for the single 10000000 must come out
    // as 1E+07.
    EXPECT_EQ(Printed(c.value), c.printed) << c.name;
  }
}

// Here the point stands before the first digit, value = .digits × 10^k: 123.456 is 123456 with k
// 3. For a nonzero value NumberText's exponent is k less the digit count: 1/3 has k 0 and sixteen
// digits, hence -16 there.
struct DecimalDigitsCase {
  double value;
  char sign;
  const char* digits;
  int k;
};

TEST(DecimalDigits, GivesSixteenDigitsRoundedHalfUp) {
  // The double for 1e23 lies below 10^23 and keeps sixteen nines with k 23; the one for 1e24 is
  // also below its power but rounds up to 1 with k 25. 0.30000000000000004 differs from 0.3 in the
  // seventeenth digit, so it shortens to 3.
  const std::vector<DecimalDigitsCase> cases = {
      {1.0, ' ', "1", 1},
      {0.1, ' ', "1", 0},
      {123.456, ' ', "123456", 3},
      {-2.5, '-', "25", 1},
      {0.30000000000000004, ' ', "3", 0},
      {1.0 - 0x1p-53, ' ', "9999999999999999", 0},
      {0x1p53, ' ', "9007199254740992", 16},
      {1e23, ' ', "9999999999999999", 23},
      // The rounding bias of half a unit of the sixteenth digit, as a whole
      // number of 2^-64 units, rounds the first up (its rest is .5005 units)
      // and the second, an exact half, down.
      {SingleOf(0x2371CB6E), ' ', "1310771409039087", -16},
      {SingleOf(0x4475F725), ' ', "9838616333007812", 3},
      // Just below its power of ten: the rounding carries into one more digit.
      {1e24, ' ', "1", 25},
      {1e-299, ' ', "1", -298},
      {DBL_MAX, ' ', "1797693134862316", 309},
      {-DBL_MIN, '-', "2225073858507201", -307},
      {std::numeric_limits<double>::denorm_min(), ' ', "4940656458412465", -323},
      {INFINITY, ' ', "1#INF", 1},
      {-0.0, ' ', "0", 0},
  };
  for (const auto& c : cases) {
    const DigitString number = DecimalDigits(c.value);
    EXPECT_EQ(number.sign, c.sign) << c.value;
    EXPECT_STREQ(number.digits, c.digits) << c.value;
    EXPECT_EQ(number.count, static_cast<int>(std::strlen(c.digits))) << c.value;
    EXPECT_EQ(number.exponent, c.k) << c.value;
  }
}

// Both exponents belong to the last digit, so each digit cut off raises the exponent by one.
struct RoundDigitsCase {
  const char* digits;
  int exponent;
  int precision;
  const char* roundedDigits;
  int roundedExponent;
};

TEST(RoundDigits, RoundsHalfUpCarriesAndDropsTrailingZeros) {
  // 99999995 with exponent -1 loses its last digit (exponent 0), carries to 10000000 and drops
  // seven zeros, giving 1 and 7. Of zeros alone one stays, and dropping the others leaves the
  // exponent as it is: 0000 keeps 3, while 00000000 goes to 4 for the one digit cut at precision
  // 7. 1#INF is shorter than the precision and passes unchanged.
  const std::vector<RoundDigitsCase> cases = {
      {"12345678", 0, 7, "1234568", 1},
      {"12345674", 0, 7, "1234567", 1},
      {"12345675", 0, 7, "1234568", 1},
      {"4999999701976776", -16, 7, "5", -1},
      {"19999995", 0, 7, "2", 7},
      {"99999995", -1, 7, "1", 7},
      {"99999994", -1, 7, "9999999", 0},
      {"10000004", 0, 7, "1", 7},
      {"1200000", 0, 7, "12", 5},
      {"123", -2, 16, "123", -2},
      {"0", 0, 7, "0", 0},
      {"0000", 3, 16, "0", 3},
      {"00000000", 3, 7, "0", 4},
      {"1#INF", -4, 7, "1#INF", -4},
  };
  for (const auto& c : cases) {
    DigitString number;
    // RoundDigits works in place, so the case's text is copied, and count must match it before the
    // call.
    std::strcpy(number.digits, c.digits);
    number.count = static_cast<int>(std::strlen(c.digits));
    number.exponent = c.exponent;
    RoundDigits(number, c.precision);
    EXPECT_STREQ(number.digits, c.roundedDigits) << c.digits << " to " << c.precision;
    EXPECT_EQ(number.count, static_cast<int>(std::strlen(c.roundedDigits))) << c.digits;
    EXPECT_EQ(number.exponent, c.roundedExponent) << c.digits << " to " << c.precision;
  }
}

// value = mantissa × 10^exponent with a 16-digit mantissa.
struct SixteenDigits {
  std::int64_t mantissa;
  int exponent;
};

// Reads fixed positions: 123.456 prints as 1.234560000000000e+02 and gives 1234560000000000 and 2
// - 15 = -13. The argument must not be negative, since a minus would shift every position.
SixteenDigits FromPrintf(double magnitude) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15e", magnitude);  // d.ddddddddddddddde±x
  std::string digits(1, text[0]);
  digits.append(text + 2, 15);
  return {std::stoll(digits), std::atoi(text + 18) - 15};
}

// Pads the dropped trailing zeros back to sixteen digits and makes k the exponent of the last one:
// 123456 with k 3 gives 1234560000000000 and -13, as FromPrintf does.
SixteenDigits FromDecimalDigits(const DigitString& number) {
  std::string digits(number.digits);
  digits.resize(16, '0');
  return {std::stoll(digits), number.exponent - 16};
}

// Distance in units of the 16th digit of whichever has the smaller exponent.
std::int64_t UnitsApart(SixteenDigits a, SixteenDigits b) {
  if (a.exponent < b.exponent) std::swap(a, b);
  // Sixteen-digit numbers whose exponents differ by two or more cannot be one unit apart, so the
  // largest value makes the caller's check fail.
  if (a.exponent - b.exponent > 1) return std::numeric_limits<std::int64_t>::max();
  // Brings both to one exponent: 1000000000000000 with exponent 1 against 9999999999999999 with 0
  // becomes 10^16 against 10^16 - 1, one unit apart.
  if (a.exponent > b.exponent) a.mantissa *= 10;
  return std::llabs(a.mantissa - b.mantissa);
}

TEST(DecimalDigits, MatchesCorrectlyRoundedDigitsWithinOneUnitOfTheLast) {
  std::mt19937_64 random(19900101);
  int differing = 0;
  constexpr int kSamples = 200000;
  for (int i = 0; i < kSamples; ++i) {
    std::uint64_t bits = random();
    // Clears the exponent bits and keeps sign and fraction; random bits alone give a denormal
    // about once in 2000.
    if (i % 10 == 0) bits &= 0x800FFFFFFFFFFFFF;  // a denormal now and then
    const double x = DoubleOf(bits);
    if (!std::isfinite(x) || x == 0) continue;
    const DigitString number = DecimalDigits(x);
    ASSERT_EQ(number.sign, std::signbit(x) ? '-' : ' ');
    // The count is asserted first because the checks below use it to index the digits.
    ASSERT_TRUE(number.count >= 1 && number.count <= 16) << x;
    ASSERT_NE(number.digits[0], '0') << x;
    ASSERT_TRUE(number.count == 1 || number.digits[number.count - 1] != '0') << x;
    const std::int64_t apart = UnitsApart(FromDecimalDigits(number), FromPrintf(std::fabs(x)));
    ASSERT_LE(apart, 1) << std::hexfloat << x << " gave " << number.digits << " k "
                        << number.exponent;
    if (apart != 0) ++differing;
  }
  // The number of differing samples goes into the test report and does not decide the result.
  RecordProperty("DifferingInTheLastDigit", differing);
}

}  // namespace
}  // namespace valscope
