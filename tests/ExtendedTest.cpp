/*
 * Checks arithmetic on Extended, a floating-point number held as a sign, an exponent in which
 * 16383 stands for 2^0, and a 64-bit significand whose leading bit is stored. Doubles and unsigned
 * integers are converted into it, multiplied, compared by magnitude and rounded back to double.
 * Exact conversions are tested by round trip, and the roundings by cases placed on and beside the
 * ties. Doubles are mostly compared as bit patterns.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "runtime/output/Extended.h"

namespace valscope {
namespace {

// The significand with just its leading bit set: with exponent e it makes the power of two 2^(e -
// 16383), so 16383 gives 1.0.
constexpr std::uint64_t kOne = 0x8000000000000000;

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which == on doubles does not.
std::uint64_t BitsOf(double d) {
  return std::bit_cast<std::uint64_t>(d);
}
double DoubleOf(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

struct FromDoubleCase {
  double value;
  Extended expected;
};

TEST(ExtendedFromDouble, IsExactForNormalsDenormalsZerosAndInfinities) {
  // -2.5 is -1.25 × 2^1, hence exponent 16384 and significand 1.25 × 2^63 = 0xA000000000000000.
  // Denormals are normalised: the smallest, 2^-1074, gets exponent 16383 - 1074 = 15309 and a set
  // leading bit. Zeros keep their sign with exponent and significand 0.
  const std::vector<FromDoubleCase> cases = {
      {1.0, {false, 16383, kOne}},
      {-2.5, {true, 16384, 0xA000000000000000}},
      {0.1, {false, 16379, 0xCCCCCCCCCCCCD000}},
      {DBL_MAX, {false, 17406, 0xFFFFFFFFFFFFF800}},
      {DBL_MIN, {false, 15361, kOne}},
      {std::numeric_limits<double>::denorm_min(), {false, 15309, kOne}},
      {DoubleOf(0x000FFFFFFFFFFFFF), {false, 15360, 0xFFFFFFFFFFFFF000}},  // largest denormal
      {0.0, {false, 0, 0}},
      {-0.0, {true, 0, 0}},
      {-INFINITY, {true, 0x7FFF, kOne}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedFromDouble(c.value), c.expected) << c.value;
  }
}

// 10 is 1.25 × 2^3, so its exponent is 16386. 0 has no leading bit to shift up and gets exponent
// 0.
TEST(ExtendedFromUnsigned, NormalisesTheLeadingBit) {
  EXPECT_EQ(ExtendedFromUnsigned(0), (Extended{false, 0, 0}));
  EXPECT_EQ(ExtendedFromUnsigned(1), (Extended{false, 16383, kOne}));
  EXPECT_EQ(ExtendedFromUnsigned(10), (Extended{false, 16386, 0xA000000000000000}));
  EXPECT_EQ(ExtendedFromUnsigned(~std::uint64_t{0}), (Extended{false, 16446, ~std::uint64_t{0}}));
}

TEST(ExtendedRoundTrip, EveryDoubleComesBackBitForBit) {
  // The fixed seed gives the same patterns in each run, so a failure can be repeated.
  std::mt19937_64 random(20240611);
  // NaNs are among them, with the quiet bit set and clear, and must keep their sign and payload.
  std::vector<std::uint64_t> patterns = {BitsOf(0.0),       BitsOf(-0.0),       BitsOf(DBL_MAX),
                                         BitsOf(-DBL_MIN),  0x0000000000000001, 0x800FFFFFFFFFFFFF,
                                         BitsOf(INFINITY),  0x7FF8000000000000, 0xFFF8000000000000,
                                         0x7FF0000000000001};
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = random();
    patterns.push_back(bits);
    // The mask clears the 11 exponent bits and keeps the sign and the fraction; random patterns
    // alone would give a denormal about once in 2048.
    patterns.push_back(bits & 0x800FFFFFFFFFFFFF);  // a denormal
  }
  for (const std::uint64_t bits : patterns) {
    EXPECT_EQ(BitsOf(ExtendedToDouble(ExtendedFromDouble(DoubleOf(bits)))), bits)
        << std::hex << bits;
  }
}

struct MultiplyCase {
  const char* name;
  Extended a;
  Extended b;
  Extended expected;
};

TEST(ExtendedMultiply, RoundsToNearestWithTiesToEven) {
  // The sign is negative when the operands' signs differ, for zeros and underflows too. The
  // exponents add up less one 16383: 32000 + 32000 - 16383 = 47617 is above the limit 0x7FFF and
  // gives infinity, while 100 + 100 - 16383 is far below 0 and gives zero.
  const std::vector<MultiplyCase> cases = {
      {"exact",
       {false, 16384, 0xC000000000000000},
       {true, 16384, kOne},
       {true, 16385, 0xC000000000000000}},
      // (1 + 2^-63) × 1.5 = 1.5 + 1.5 units: a tie, up to the even ...02.
      {"tie up to even",
       {false, 16383, kOne + 1},
       {false, 16383, 0xC000000000000000},
       {false, 16383, 0xC000000000000002}},
      // (1 + 3 × 2^-63) × 1.5 = 1.5 + 4.5 units: a tie, down to the even ...04.
      {"tie down to even",
       {false, 16383, kOne + 3},
       {false, 16383, 0xC000000000000000},
       {false, 16383, 0xC000000000000004}},
      // Just above the tie of ...02 and ...03.
      {"above a tie",
       {false, 16383, kOne + 1},
       {false, 16383, 0xC000000000000001},
       {false, 16383, 0xC000000000000003}},
      // (2^64 - 2)(2^63 + 1) = 2^127 - 2 rounds up into the next binade.
      {"carry into next binade",
       {false, 16383, 0xFFFFFFFFFFFFFFFE},
       {false, 16383, kOne + 1},
       {false, 16384, kOne}},
      // (2^64 - 1)^2 has bit 127 set and loses less than half a unit.
      {"high product",
       {false, 16383, ~std::uint64_t{0}},
       {false, 16383, ~std::uint64_t{0}},
       {false, 16384, 0xFFFFFFFFFFFFFFFE}},
      {"zero operand", {true, 0, 0}, {false, 16400, kOne}, {true, 0, 0}},
      {"zero times zero", {false, 0, 0}, {false, 0, 0}, {false, 0, 0}},
      {"overflow to infinity", {false, 32000, kOne}, {false, 32000, kOne}, {false, 0x7FFF, kOne}},
      {"underflow to zero", {true, 100, kOne}, {false, 100, kOne}, {true, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtendedMultiply(c.a, c.b), c.expected) << c.name;
    EXPECT_EQ(ExtendedMultiply(c.b, c.a), c.expected) << c.name << " (swapped)";
  }
}

TEST(ExtendedMultiply, AgreesWithDoubleProductsThatAreExact) {
  // Two doubles of at most 26 significant bits multiply exactly.
  std::mt19937_64 random(7);
  for (int i = 0; i < 10000; ++i) {
    // The shift by 38 leaves 26 of the 64 random bits. A product has at most 52 significant bits
    // and fits the 53 of a double, and the scales from -100 to 99 keep it far from overflow and
    // denormals.
    const double a =
        std::ldexp(static_cast<double>(random() >> 38), static_cast<int>(random() % 200) - 100);
    const double b =
        -std::ldexp(static_cast<double>(random() >> 38), static_cast<int>(random() % 200) - 100);
    EXPECT_EQ(ExtendedToDouble(ExtendedMultiply(ExtendedFromDouble(a), ExtendedFromDouble(b))),
              a * b);
  }
}

struct ToDoubleCase {
  const char* name;
  Extended value;
  double expected;
};

TEST(ExtendedToDouble, RoundsToNearestEvenIntoDenormalsAndInfinity) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  // A double keeps 53 of the 64 bits, so the low 11 are rounded off and 0x400 is exactly half a
  // unit: 0x...400 ties down to 1.0 and 0x...C00, 1.5 units, ties up to two. Denormals keep fewer
  // bits: exponent 15310 with 0xA000000000000000 is 2.5 × 2^-1074 and ties to 2.
  const std::vector<ToDoubleCase> cases = {
      {"tie down to even", {false, 16383, 0x8000000000000400}, 1.0},
      {"tie up to even", {false, 16383, 0x8000000000000C00}, 1.0 + 0x1p-51},
      {"above a tie", {false, 16383, 0x8000000000000401}, 1.0 + 0x1p-52},
      {"negative", {true, 16383, 0x8000000000000401}, -1.0 - 0x1p-52},
      {"largest finite", {false, 17406, 0xFFFFFFFFFFFFFBFF}, DBL_MAX},
      {"tie above largest finite", {false, 17406, 0xFFFFFFFFFFFFFC00}, INFINITY},
      {"beyond the range", {true, 20000, kOne}, -INFINITY},
      {"rounds up to the smallest normal", {false, 15360, ~std::uint64_t{0}}, DBL_MIN},
      {"smallest denormal", {false, 15309, kOne}, tiny},
      {"half the smallest denormal: tie to zero", {false, 15308, kOne}, 0.0},
      {"above half the smallest denormal", {false, 15308, kOne + 1}, tiny},
      {"1.5 denormal units: tie to two", {false, 15309, 0xC000000000000000}, 2 * tiny},
      {"2.5 denormal units: tie to two", {false, 15310, 0xA000000000000000}, 2 * tiny},
      {"far below the range", {false, 1, kOne}, 0.0},
      {"zero", {false, 0, 0}, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BitsOf(ExtendedToDouble(c.value)), BitsOf(c.expected)) << c.name;
  }
  // A negative value too small for a double becomes -0.0, which a comparison with 0.0 would not
  // show.
  EXPECT_TRUE(std::signbit(ExtendedToDouble({true, 1, kOne})));
  // With exponent 0x7FFF a bit below the leading one makes a NaN; kOne alone there is infinity.
  EXPECT_TRUE(std::isnan(ExtendedToDouble({false, 0x7FFF, kOne | 1})));
}

TEST(ExtendedCompareMagnitude, OrdersByMagnitudeIgnoringSign) {
  const Extended zero{};
  // Negative on purpose: with its sign counted it would come below zero.
  const Extended one{true, 16383, kOne};
  const Extended oneAndABit{false, 16383, kOne + 1};
  const Extended two{false, 16384, kOne};
  EXPECT_EQ(ExtendedCompareMagnitude(zero, Extended{true, 0, 0}), 0);
  EXPECT_LT(ExtendedCompareMagnitude(zero, one), 0);
  EXPECT_GT(ExtendedCompareMagnitude(one, zero), 0);
  EXPECT_EQ(ExtendedCompareMagnitude(one, Extended{false, 16383, kOne}), 0);
  EXPECT_LT(ExtendedCompareMagnitude(one, oneAndABit), 0);
  // The exponent decides before the significand: two has the smaller significand, yet is the
  // larger number.
  EXPECT_GT(ExtendedCompareMagnitude(two, oneAndABit), 0);
}

}  // namespace
}  // namespace valscope
