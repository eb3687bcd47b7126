#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/arith/HexText.h"
#include "tests/arith/ArithTestSupport.h"

namespace valscope {
namespace {

using arith_test::DataArea;
using arith_test::kLongHighest;
using arith_test::kLongLowest;
using arith_test::TextOf;

struct DigitCase {
  Long value;
  std::string hex;
  std::string oct;
};

TEST(HexText, DigitsOfThePattern) {
  const std::vector<DigitCase> cases = {
      {0, "0", "0"},
      {7, "7", "7"},
      {8, "8", "10"},
      {15, "F", "17"},
      {16, "10", "20"},
      {0x0ABCDEF0, "ABCDEF0", "1257157360"},
      {kLongHighest, "7FFFFFFF", "17777777777"},
      {kLongLowest, "80000000", "20000000000"},
      {-1, "FFFFFFFF", "37777777777"},
  };
  for (const DigitCase& c : cases) {
    DataArea area;
    EXPECT_EQ(TextOf(*HexText(c.value, area.temps)), c.hex) << c.value;
    EXPECT_EQ(TextOf(*OctText(c.value, area.temps)), c.oct) << c.value;
  }
}

TEST(HexText, ResultIsATemporaryOfExactlyTheDigits) {
  DataArea area;
  const std::uint32_t freeBefore = area.space.FreeBytes();
  const StringDescriptor* text = HexText(0x1F, area.temps);
  EXPECT_TRUE(area.temps.IsTemporary(text));
  EXPECT_EQ(text->length, 2);
  EXPECT_LT(area.space.FreeBytes(), freeBefore);

  // Releasing it, as the print statement does, gives the room back.
  area.temps.Release(text);
  EXPECT_EQ(area.temps.InUse(), 0);
  EXPECT_EQ(area.space.FreeBytes(), freeBefore);
}

// The hexadecimal text is made all eight digits at once; the general loop
// makes one digit at a time. Both give the same text for every digit count,
// every digit in every place, and random patterns.
TEST(HexText, AllDigitsAtOnceAgreeWithTheGeneralLoop) {
  std::vector<Long> values = {0, 1, 9, 10, 15, 16, 0x99, 0xA0, kLongHighest, kLongLowest, -1};
  for (unsigned place = 0; place < 8; ++place) {
    for (std::uint32_t digit = 0; digit < 16; ++digit) {
      values.push_back(static_cast<Long>(digit << (4 * place)));
      values.push_back(static_cast<Long>((digit << (4 * place)) | 0x5u));
    }
  }
  std::mt19937 random(7122026u);
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<Long>(random() >> (i % 32)));
  DataArea area;
  for (const Long value : values) {
    const StringDescriptor* fast = HexText(value, area.temps);
    const StringDescriptor* general = PowerOfTwoRadixText(value, 4, area.temps);
    EXPECT_EQ(TextOf(*fast), TextOf(*general)) << value;
    area.temps.Release(fast);
    area.temps.Release(general);
  }
  EXPECT_EQ(area.temps.InUse(), 0);
}

}  // namespace
}  // namespace valscope
