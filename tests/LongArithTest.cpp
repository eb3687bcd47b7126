/*
 * Checks LongDivide, LongRemainder, LongCompare and HexText on 32-bit values. Two tables of
 * operands with expected results feed parameterized tests, and a loop of pseudo-random pairs is
 * checked against 64-bit arithmetic instead of stored answers. Quotient and remainder are taken by
 * separate calls on the same operands, so the two results must fit each other. Errors go to a sink
 * passed into each division call, which lets the zero-divisor test read back the code that was
 * raised.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/arith/HexText.h"
#include "runtime/arith/LongArith.h"
#include "tests/arith/ArithTestSupport.h"

namespace valscope {
namespace {

using arith_test::CodeRaisedBy;
using arith_test::DataArea;
using arith_test::kLongHighest;
using arith_test::kLongLowest;
using arith_test::TextOf;
using arith_test::ThrowingSink;

// One conversion line of the converter loop: X by 1024, by 1048576, in hex.
struct ConversionRow {
  Long x;
  Long kilo;
  // Carries the sign of x, as megaRest does: -1 by 1024 is 0 rest -1, where an arithmetic shift
  // would give -1 rest 1023.
  Long kiloRest;
  Long mega;
  Long megaRest;
  std::string hex;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ConversionRow; a failure then shows x.
void PrintTo(const ConversionRow& row, std::ostream* out) {
  *out << row.x;
}

class ConversionLine : public testing::TestWithParam<ConversionRow> {};

TEST_P(ConversionLine, MatchesTable) {
  const ConversionRow& row = GetParam();
  DataArea area;
  EXPECT_EQ(LongDivide(row.x, 1024, area.errors), row.kilo);
  EXPECT_EQ(LongRemainder(row.x, 1024, area.errors), row.kiloRest);
  EXPECT_EQ(LongDivide(row.x, 1048576, area.errors), row.mega);
  EXPECT_EQ(LongRemainder(row.x, 1048576, area.errors), row.megaRest);
  // Negative values are expected as their 32-bit two's complement pattern without a sign: -5 reads
  // FFFFFFFB.
  EXPECT_EQ(TextOf(*HexText(row.x, area.temps)), row.hex);
}

INSTANTIATE_TEST_SUITE_P(
    LongArith, ConversionLine,
    testing::Values(
        ConversionRow{255, 0, 255, 0, 255, "FF"}, ConversionRow{1023, 0, 1023, 0, 1023, "3FF"},
        ConversionRow{1024, 1, 0, 0, 1024, "400"}, ConversionRow{1048576, 1024, 0, 1, 0, "100000"},
        ConversionRow{1048577, 1024, 1, 1, 1, "100001"},
        ConversionRow{kLongHighest, 2097151, 1023, 2047, 1048575, "7FFFFFFF"},
        ConversionRow{-1, 0, -1, 0, -1, "FFFFFFFF"}, ConversionRow{-5, 0, -5, 0, -5, "FFFFFFFB"},
        ConversionRow{-1024, -1, 0, 0, -1024, "FFFFFC00"},
        ConversionRow{-1048577, -1024, -1, -1, -1, "FFEFFFFF"},
        ConversionRow{kLongLowest, -2097152, 0, -2048, 0, "80000000"}));

// Division on both paths (divisor magnitude below 65536 and above) with
// operands at the edges of the range.
struct DivisionCase {
  Long dividend;
  Long divisor;
  Long quotient;
  Long remainder;
};

void PrintTo(const DivisionCase& c, std::ostream* out) {
  *out << c.dividend << " / " << c.divisor;
}

class LongDivision : public testing::TestWithParam<DivisionCase> {};

// Truncation goes toward zero: -7 / 2 must give -3 rest -1, not the floored -4 rest 1.
TEST_P(LongDivision, GivesTruncatedQuotientAndDividendSignedRemainder) {
  const DivisionCase& c = GetParam();
  ThrowingSink errors;
  EXPECT_EQ(LongDivide(c.dividend, c.divisor, errors), c.quotient);
  EXPECT_EQ(LongRemainder(c.dividend, c.divisor, errors), c.remainder);
}

INSTANTIATE_TEST_SUITE_P(
    LongArith, LongDivision,
    testing::Values(
        // No overflow test: the quotient wraps to itself.
        DivisionCase{kLongLowest, -1, kLongLowest, 0}, DivisionCase{kLongLowest, 1, kLongLowest, 0},
        DivisionCase{kLongLowest, kLongLowest, 1, 0},
        DivisionCase{kLongHighest, kLongLowest, 0, kLongHighest},
        DivisionCase{kLongLowest, kLongHighest, -1, -1},
        DivisionCase{kLongHighest, -kLongHighest, -1, 0}, DivisionCase{-7, 2, -3, -1},
        DivisionCase{7, -2, -3, 1}, DivisionCase{-7, -2, 3, -1}, DivisionCase{0, -3, 0, 0},
        DivisionCase{65535, 65535, 1, 0}, DivisionCase{65536, 65536, 1, 0},
        DivisionCase{65535, 65536, 0, 65535}, DivisionCase{-131073, 65536, -2, -1},
        DivisionCase{kLongHighest, 65537, 32767, 32768},
        // The scaled-down trial quotient is one too large.
        DivisionCase{65536, 65537, 0, 65536}, DivisionCase{-65536, 65537, 0, -65536},
        DivisionCase{kLongHighest, 0x10000001, 7, 0x0FFFFFF8}));

TEST(LongArith, ZeroDivisorRaisesDivisionByZero) {
  ThrowingSink errors;
  // A zero dividend is included because 0 / 0 must raise the same code as any other division by
  // zero.
  for (const Long dividend : {0, 1, -1, kLongLowest, kLongHighest}) {
    EXPECT_EQ(CodeRaisedBy([&] { LongDivide(dividend, 0, errors); }), ERR_DIVISION_BY_ZERO);
    EXPECT_EQ(CodeRaisedBy([&] { LongRemainder(dividend, 0, errors); }), ERR_DIVISION_BY_ZERO);
  }
}

// Against 64-bit division, with divisors drawn both from the whole range and
// from around the 16-bit boundary where the algorithm switches paths.
TEST(LongArith, RandomPairsAgreeWithWideDivision) {
  ThrowingSink errors;
  // The fixed seed makes a failing pair come up again on the next run with the same standard
  // library.
  std::mt19937 random(20240517u);
  std::uniform_int_distribution<Long> anyLong(kLongLowest, kLongHighest);
  std::uniform_int_distribution<Long> nearBoundary(-140000, 140000);
  std::uniform_int_distribution<int> shift(0, 31);
  for (int i = 0; i < 200000; ++i) {
    const Long dividend = anyLong(random);
    Long divisor = 0;
    switch (i % 3) {
      case 0:
        divisor = anyLong(random);
        break;
      case 1:
        divisor = nearBoundary(random);
        break;
      default:
        // Shifting the unsigned pattern fills with zeros and varies the divisor's bit length:
        // 0xFFFFFFFF shifted by 16 is 65535. Only a shift of 0 can leave it negative.
        divisor = static_cast<Long>(static_cast<std::uint32_t>(anyLong(random)) >> shift(random));
    }
    // Zero would raise an error in LongDivide, and the 64-bit division below would be undefined.
    if (divisor == 0) continue;
    const Long q = LongDivide(dividend, divisor, errors);
    const Long r = LongRemainder(dividend, divisor, errors);
    SCOPED_TRACE(std::to_string(dividend) + " / " + std::to_string(divisor));

    // Unsigned arithmetic wraps modulo 2^32, so the identity also holds for kLongLowest / -1:
    // 0x80000000 * 0xFFFFFFFF + 0 is 0x80000000 again.
    const auto wrapped = static_cast<std::uint32_t>(q) * static_cast<std::uint32_t>(divisor) +
                         static_cast<std::uint32_t>(r);
    ASSERT_EQ(wrapped, static_cast<std::uint32_t>(dividend));
    // Widened before negating, because the magnitude of kLongLowest does not fit in a Long.
    const std::int64_t magnitudeR = r < 0 ? -std::int64_t{r} : r;
    const std::int64_t magnitudeD = divisor < 0 ? -std::int64_t{divisor} : divisor;
    ASSERT_LT(magnitudeR, magnitudeD);
    ASSERT_TRUE(r == 0 || (r < 0) == (dividend < 0));
    // The one pair whose true quotient, 2147483648, exceeds a Long; the wrapped result would
    // differ from the 64-bit one.
    if (dividend != kLongLowest || divisor != -1) {
      ASSERT_EQ(q, std::int64_t{dividend} / divisor);
      ASSERT_EQ(r, std::int64_t{dividend} % divisor);
    }
  }
}

TEST(LongArith, CompareIsEqualOnlyForIdenticalBits) {
  struct CompareCase {
    Long left;
    Long right;
    bool equal;
  };
  // Several pairs differ in only one 16-bit half, or only in the sign bit, and the last has its
  // halves swapped, so comparing part of the value or merging the halves would report a false
  // match.
  const std::vector<CompareCase> cases = {
      {0, 0, true},
      {65536, 0, false},
      {-65536, 0, false},
      {kLongLowest, 0, false},
      {1, 0, false},
      {-1, -1, true},
      {kLongLowest, kLongLowest, true},
      {0x00010000, 0x00000001, false},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(LongCompare(c.left, c.right), c.equal) << c.left << " vs " << c.right;
  }
}

}  // namespace
}  // namespace valscope
