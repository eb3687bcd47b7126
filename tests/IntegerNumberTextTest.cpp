// The number text of 16-bit and 32-bit integers is read off the integer
// itself; it must be exactly what the general path through the decimal
// digits of a double gives for the same value.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/output/NumberText.h"

namespace valscope {
namespace {

void ExpectSameText(const DigitString& integer, const DigitString& general, std::int32_t value) {
  EXPECT_EQ(integer.sign, general.sign) << value;
  EXPECT_EQ(std::string(integer.digits), std::string(general.digits)) << value;
  EXPECT_EQ(integer.count, general.count) << value;
  EXPECT_EQ(integer.exponent, general.exponent) << value;
}

// Doubles have the long type's precision, singles the integer type's.
TEST(IntegerNumberText, LongsAsTheirDoubles) {
  std::vector<std::int32_t> values = {0,           1,          -1,         9,           10,
                                      -10,         100,        1000000000, -1000000000, 2147483647,
                                      -2147483647, 2147483640, 1048576,    -1048576,    1024,
                                      999999999,   123456789};
  values.push_back(-2147483647 - 1);
  // A fixed spread over the whole range, trailing zeros of every count included.
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1664525u + 1013904223u;
    const auto value = static_cast<std::int32_t>(state);
    values.push_back(value);
    values.push_back(value / 1000 * 1000);
    values.push_back(value / 100000 * 100000);
  }
  for (const std::int32_t value : values) {
    ExpectSameText(NumberText(NumericValue::OfLong(value)),
                   NumberText(NumericValue::OfDouble(value)), value);
  }
}

TEST(IntegerNumberText, EveryIntegerAsItsSingle) {
  for (std::int32_t value = -32768; value <= 32767; ++value) {
    const auto integer = static_cast<Integer>(value);
    ExpectSameText(NumberText(NumericValue::OfInteger(integer)),
                   NumberText(NumericValue::OfSingle(static_cast<float>(value))), value);
  }
}

// The digits of a 32-bit magnitude as text, from the word and the count.
// The byte given to follow them must come right after the last digit, and
// zeros after it.
std::string DigitsOf(std::uint32_t magnitude) {
  const WholeNumberDigits digits = WholeNumberDigitsOf(magnitude, '#');
  std::string text;
  for (int i = 0; i < 16; ++i) {
    const auto byte = static_cast<char>(digits.bytes >> (8 * i));
    if (i < digits.count) {
      text += byte;
    } else if (byte != (i == digits.count ? '#' : 0)) {
      return "not the given byte and then zeros after the digits";
    }
  }
  return text;
}

// The low eight digits come from a fixed-point fraction whose multiplier is
// rounded, and the count from the highest bit: the digits are checked at a
// stride through every low part, with every high part, every power of ten
// and of two, and the ends.
TEST(WholeNumberDigits, AreTheDecimalDigits) {
  std::vector<std::uint32_t> values = {0, 1, 9, 10, 99, 100, 4294967295u, 4294967294u};
  for (std::uint64_t power = 10; power <= 1000000000; power *= 10) {
    values.push_back(static_cast<std::uint32_t>(power - 1));
    values.push_back(static_cast<std::uint32_t>(power));
  }
  for (int bit = 1; bit < 32; ++bit) {  // the count comes from the highest bit
    values.push_back((std::uint32_t{1} << bit) - 1);
    values.push_back(std::uint32_t{1} << bit);
  }
  for (std::uint32_t low = 0; low < 100000000; low += 997) {
    values.push_back(low);
    values.push_back(low + 99999999 - low % 100000000 / 2);
    values.push_back(42 * 100000000u + low);
  }
  for (const std::uint32_t v : values) ASSERT_EQ(DigitsOf(v), std::to_string(v)) << v;
}

}  // namespace
}  // namespace valscope
