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

}  // namespace
}  // namespace valscope
