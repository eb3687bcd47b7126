#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/output/NumberLayout.h"

namespace valscope {
namespace {

// The returned length must equal strlen, so the NUL that ends the text is not counted. EXPECT is
// used because gtest's ASSERT macros return without a value and cannot stand in a function that
// returns a string.
std::string Printed(const NumericValue& value) {
  char buffer[NUMBER_TEXT_BUFFER_SIZE];
  const std::size_t length = LayOutNumber(value, buffer);
  EXPECT_EQ(length, std::strlen(buffer));
  return buffer;
}

// The first character of the printed text is the sign position: a minus, or a blank where there is
// none.
struct LayoutCase {
  NumericValue value;
  const char* printed;
};

TEST(LayOutNumber, ChoosesTheFixedOrTheExponentForm) {
  // Several cases sit on either side of the switch between the forms. Whole singles stay fixed up
  // to 7 digits (1234567) and change at 10000000; doubles hold up to 16 digits, 1e15 against 1e16.
  // Below one the places after the point decide: 1e-7 needs 7 and stays fixed, while 1.5e-7 needs
  // 8 and becomes 1.5E-07.
  const std::vector<LayoutCase> cases = {
      {NumericValue::OfLong(1025), " 1025"},
      {NumericValue::OfLong(-1), "-1"},
      {NumericValue::OfLong(0), " 0"},
      {NumericValue::OfLong(-2147483647 - 1), "-2147483648"},
      {NumericValue::OfInteger(32767), " 32767"},
      // Fixed form: point first, digits with a point, digits with zeros.
      {NumericValue::OfSingle(0.1f), " .1"},
      {NumericValue::OfSingle(0.001f), " .001"},
      {NumericValue::OfSingle(1e-7f), " .0000001"},
      {NumericValue::OfDouble(-1.5e-5), "-.000015"},
      {NumericValue::OfDouble(1e-16), " .0000000000000001"},
      {NumericValue::OfDouble(123.456), " 123.456"},
      {NumericValue::OfSingle(1e6f), " 1000000"},
      {NumericValue::OfSingle(1234567.0f), " 1234567"},
      {NumericValue::OfDouble(1e15), " 1000000000000000"},
      {NumericValue::OfDouble(1.0 / 3.0), " .3333333333333333"},
      // Exponent form: E for all but doubles, at least two exponent digits.
      {NumericValue::OfSingle(10000000.0f), " 1E+07"},
      {NumericValue::OfSingle(0.00000001f), " 1E-08"},
      {NumericValue::OfSingle(1.5e-7f), " 1.5E-07"},
      {NumericValue::OfSingle(12345678.0f), " 1.234568E+07"},
      {NumericValue::OfSingle(-FLT_MAX), "-3.402823E+38"},
      {NumericValue::OfDouble(1e20), " 1D+20"},
      {NumericValue::OfDouble(1e16), " 1D+16"},
      {NumericValue::OfDouble(1.5e-16), " 1.5D-16"},
      {NumericValue::OfDouble(1e100), " 1D+100"},
      {NumericValue::OfDouble(-2.5e-300), "-2.5D-300"},
      {NumericValue::OfDouble(DBL_MAX), " 1.797693134862316D+308"},
      {NumericValue::OfDouble(-std::numeric_limits<double>::denorm_min()),
       "-4.940656458412465D-324"},
      // Infinities and NaNs.
      {NumericValue::OfDouble(INFINITY), " 1.#INF"},
      {NumericValue::OfDouble(-INFINITY), "-1.#INF"},
      {NumericValue::OfDouble(std::numeric_limits<double>::quiet_NaN()), " 1.#NAN"},
      {NumericValue::OfDouble(-std::numeric_limits<double>::quiet_NaN()), "-1.#IND"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printed(c.value), c.printed) << c.printed;
  }
}

// Takes 64 bits so that the lowest long can be negated: -2147483648 becomes 2147483648, which a
// 32-bit integer cannot hold.
std::string SignAndDigits(std::int64_t value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

TEST(LayOutNumber, PrintsEveryLongExactly) {
  std::vector<Long> values;
  for (Long v = -100000; v <= 100000; ++v) values.push_back(v);
  // The digit count changes at powers of ten, so the neighbours matter: 999, 1000 and 1001. The
  // 64-bit counter lets the last step reach 10000000000 and end the loop instead of overflowing.
  for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
    for (const std::int64_t v : {power - 1, power, power + 1}) {
      values.push_back(static_cast<Long>(v));
      values.push_back(static_cast<Long>(-v));
    }
  }
  std::mt19937 random(4711);
  // The generator yields unsigned 32-bit values; the cast wraps those from 2^31 up to negative
  // longs, so both signs occur.
  for (int i = 0; i < 200000; ++i) values.push_back(static_cast<Long>(random()));
  values.push_back(std::numeric_limits<Long>::max());
  values.push_back(std::numeric_limits<Long>::min());
  values.push_back(std::numeric_limits<Long>::min() + 1);
  for (const Long v : values) {
    ASSERT_EQ(Printed(NumericValue::OfLong(v)), SignAndDigits(v));
  }
}

TEST(LayOutNumber, PrintsWholeDoublesOfUpToSixteenDigitsExactly) {
  std::mt19937_64 random(31337);
  // Shifting by 11 to 50 bits leaves at most 53 to 14 bits, so numbers of many lengths occur, not
  // just the longest.
  for (int i = 0; i < 100000; ++i) {
    // Below 2^53, so every whole number is a double and has at most 16 digits.
    const auto magnitude = static_cast<std::int64_t>(random() >> (11 + random() % 40));
    // The sign is applied to the integer, so a magnitude of 0 gives plain 0 and not a negative
    // zero.
    const std::int64_t v = i % 2 == 0 ? magnitude : -magnitude;
    ASSERT_EQ(Printed(NumericValue::OfDouble(static_cast<double>(v))), SignAndDigits(v));
  }
}

// The print item is the number's text and one blank, for the whole types
// (made at once) as for the others (the text, then the blank).
TEST(LayOutNumberItem, IsTheTextAndOneBlank) {
  std::vector<NumericValue> values = {
      NumericValue::OfLong(0),           NumericValue::OfLong(-1),
      NumericValue::OfLong(7),           NumericValue::OfLong(1000000000),
      NumericValue::OfLong(-999999999),  NumericValue::OfLong(std::numeric_limits<Long>::min()),
      NumericValue::OfInteger(-32768),   NumericValue::OfInteger(32767),
      NumericValue::OfSingle(0.5f),      NumericValue::OfSingle(-1.5e20f),
      NumericValue::OfDouble(1.0 / 3.0), NumericValue::OfDouble(-2.5e-300),
  };
  std::mt19937 random(1234);
  for (int i = 0; i < 10000; ++i) {
    values.push_back(NumericValue::OfLong(static_cast<Long>(random() >> (random() % 32))));
  }
  for (const NumericValue& value : values) {
    char buffer[NUMBER_TEXT_BUFFER_SIZE];
    const std::size_t length = LayOutNumberItem(value, buffer);
    ASSERT_EQ(std::string(buffer, length), Printed(value) + " ");
    ASSERT_EQ(buffer[length], '\0');
    if (value.type == TYPE_LONG || value.type == TYPE_INTEGER) {
      const std::int32_t whole = value.type == TYPE_LONG ? value.longValue : value.integer;
      char wholeBuffer[NUMBER_TEXT_BUFFER_SIZE];
      const std::size_t wholeLength = LayOutWholeNumberItem(whole, wholeBuffer);
      ASSERT_EQ(std::string(wholeBuffer, wholeLength), Printed(value) + " ");
      ASSERT_LE(wholeLength, kWholeNumberItemMax) << Printed(value);
    }
  }
}

// The bound that the print statement gives the console for a whole number's
// item is reached, by the lowest long, and by no 16-bit integer.
TEST(LayOutNumberItem, TheLongestWholeNumberItemIsTheLowestLongs) {
  char buffer[NUMBER_TEXT_BUFFER_SIZE];
  EXPECT_EQ(LayOutWholeNumberItem(std::numeric_limits<Long>::min(), buffer), kWholeNumberItemMax);
  EXPECT_EQ(std::string(buffer, kWholeNumberItemMax), "-2147483648 ");
  EXPECT_EQ(LayOutWholeNumberItem(std::numeric_limits<std::int16_t>::min(), buffer), 7u);
}

// The printed text read back as a number, with D read as E.
double ReadBack(std::string text) {
  // strtod knows no D exponent and would stop there, reading 1D+20 as 1.
  for (char& c : text) {
    if (c == 'D') c = 'E';
  }
  return std::strtod(text.c_str(), nullptr);
}

// Sixteen or seven rounded digits read back well within a factor of ten of the
// value, so a misplaced point, a lost zero or a wrong exponent shows.
TEST(LayOutNumber, TextReadsBackAsTheValue) {
  std::mt19937_64 random(2718);
  for (int i = 0; i < 50000; ++i) {
    // The exponent runs from -1050 to 949 and the random factor is at most 2^64, so the product is
    // at most 2^1013 and cannot become an infinity, whose text would read back as 1.
    const double real =
        std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 2000) - 1050);
    const std::string text = Printed(NumericValue::OfDouble(real));
    ASSERT_LT(text.size(), NUMBER_TEXT_BUFFER_SIZE);
    // Half a unit of the sixteenth digit is at most 5e-16 of the value, so 2e-15 also leaves room
    // for an error of one unit in that digit.
    ASSERT_LE(std::fabs(ReadBack(text) - real), std::fabs(real) * 2e-15) << text;

    // The exponent ends at 59 here, so the largest value is 2^123, within a single's range. Half a
    // unit of the seventh digit is up to 5e-7 of the value, hence the wider tolerance of 1e-6.
    const auto single = static_cast<float>(
        std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 250) - 190));
    const std::string singleText = Printed(NumericValue::OfSingle(single));
    ASSERT_LE(std::fabs(ReadBack(singleText) - single), std::fabs(single) * 1e-6) << singleText;
  }
}

}  // namespace
}  // namespace valscope
