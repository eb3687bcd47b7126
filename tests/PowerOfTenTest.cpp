/*
 * Checks the power-of-ten table and the scaling built on it against exact integer arithmetic, so
 * no floating-point rounding can blur the verdict. Each claim about an extended value is
 * multiplied out until both sides are whole numbers, which BigNatural then subtracts and compares.
 * The table is tested first, entry by entry. The scaling tests then cover exact results, the
 * choice and order of table entries, and the error over the whole range of exponents.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/output/PowerOfTen.h"

namespace valscope {
namespace {

// Just enough unsigned big-integer arithmetic to check the table exactly.
class BigNatural {
 public:
  // Limbs are stored lowest first, and zero has no limbs at all. Compare relies on there being no
  // zero limbs at the top.
  explicit BigNatural(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }
  static BigNatural PowerOfTen(int n) {
    BigNatural result(1);
    for (int i = 0; i < n; ++i) result.MultiplyBy(10);
    return result;
  }

  BigNatural& MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
      // The sum cannot overflow: (2^32 - 1)^2 plus a carry below 2^32 stays under 2^64.
      carry += std::uint64_t{limb} * factor;
      limb = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    return *this;
  }
  BigNatural& ShiftLeft(int bits) {
    for (; bits > 0; --bits) MultiplyBy(2);
    return *this;
  }
  BigNatural operator*(const BigNatural& other) const {
    BigNatural result(0);
    result.limbs_.assign(limbs_.size() + other.limbs_.size(), 0);
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < other.limbs_.size(); ++j) {
        // Product, carry and the limb already there add up to at most 2^64 - 1, so 64 bits just
        // suffice.
        carry += std::uint64_t{limbs_[i]} * other.limbs_[j] + result.limbs_[i + j];
        result.limbs_[i + j] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      result.limbs_[i + other.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    result.Trim();
    return result;
  }
  // |a - b|
  static BigNatural Distance(const BigNatural& a, const BigNatural& b) {
    const bool aSmaller = Compare(a, b) < 0;
    BigNatural result = aSmaller ? b : a;
    const BigNatural& smaller = aSmaller ? a : b;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < result.limbs_.size(); ++i) {
      // Starting from the larger number leaves no borrow at the end. A digit can drop to -2^32, as
      // with 0 - 1 - (2^32 - 1); adding 2^32 then gives 0 with a borrow of 1.
      std::int64_t digit = std::int64_t{result.limbs_[i]} - borrow;
      if (i < smaller.limbs_.size()) digit -= smaller.limbs_[i];
      borrow = digit < 0 ? 1 : 0;
      result.limbs_[i] = static_cast<std::uint32_t>(digit + (borrow << 32));
    }
    result.Trim();
    return result;
  }
  static int Compare(const BigNatural& a, const BigNatural& b) {
    // More limbs means a larger number only because results are trimmed.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<std::uint32_t> limbs_;
};

// True when x = significand × 2^q is the extended value nearest to N / D, ties
// to even: |x - N/D| <= 2^(q-1), checked as |2·significand·D·2^q - 2N| <= D·2^q.
bool IsNearest(const Extended& x, const BigNatural& numerator, const BigNatural& denominator) {
  // The top bit must be set, otherwise the unit 2^q would be too coarse and the half-unit bound
  // too loose.
  if (x.negative || (x.significand >> 63) == 0) return false;
  const int q = x.exponent - Extended::kBias - 63;
  BigNatural scaled = BigNatural(x.significand) * denominator;
  scaled.MultiplyBy(2);
  BigNatural target = numerator;
  target.MultiplyBy(2);
  BigNatural halfUnit = denominator;
  // A negative q would need a division, so the other side is multiplied by 2^-q instead. For 10
  // the significand is 0xA shifted left by 60 and q is -60.
  if (q >= 0) {
    scaled.ShiftLeft(q);
    halfUnit.ShiftLeft(q);
  } else {
    target.ShiftLeft(-q);
  }
  const int order = BigNatural::Compare(BigNatural::Distance(scaled, target), halfUnit);
  return order < 0 || (order == 0 && x.significand % 2 == 0);
}

// The powers held by one half of the table, in table order.
std::vector<int> TablePowers() {
  // Nineteen powers, one for each non-zero octal digit at each place: 1 to 7, then 8 to 56, then
  // 64 to 320.
  std::vector<int> powers;
  for (int n = 1; n <= 7; ++n) powers.push_back(n);
  for (int n = 8; n <= 56; n += 8) powers.push_back(n);
  for (int n = 64; n <= 320; n += 64) powers.push_back(n);
  return powers;
}

TEST(PowerOfTenTable, EveryEntryIsTheNearestExtendedValue) {
  const PowerOfTenTable& table = PowersOfTen();
  const std::vector<int> powers = TablePowers();
  ASSERT_EQ(powers.size(), table.positive.size());
  for (std::size_t i = 0; i < powers.size(); ++i) {
    const BigNatural power = BigNatural::PowerOfTen(powers[i]);
    EXPECT_TRUE(IsNearest(table.positive[i], power, BigNatural(1))) << "10^" << powers[i];
    EXPECT_TRUE(IsNearest(table.negative[i], BigNatural(1), power)) << "10^-" << powers[i];
  }
}

TEST(ScaleByPowerOfTen, IsExactWhileThePowersAreExact) {
  // 10^0 .. 10^19 fit in 64 bits, and so does every partial product on the way.
  std::uint64_t power = 1;
  // The step after m = 19 wraps around, which is defined for unsigned values, and that result is
  // not used.
  for (int m = 0; m <= 19; ++m, power *= 10) {
    EXPECT_EQ(ScaleByPowerOfTen(ExtendedFromUnsigned(1), m), ExtendedFromUnsigned(power)) << m;
  }
  const Extended x{true, 12345, 0x8765432187654321};
  EXPECT_EQ(ScaleByPowerOfTen(x, 0), x);
  EXPECT_TRUE(ScaleByPowerOfTen(Extended{}, 300).IsZero());
}

// Digit d at octal place p has index 7p + d - 1: in 323, octal 503, the 3 gives 2 and the 5 gives
// 18.
struct ScaleCase {
  int m;
  std::vector<int> entries;  // indices into the half of the table, in order of use
};

TEST(ScaleByPowerOfTen, MultipliesByOneEntryPerNonZeroOctalDigitFromTheLowest) {
  const std::vector<ScaleCase> cases = {
      {5, {4}},            // 10^5
      {8, {7}},            // 10^8
      {-63, {6, 13}},      // 10^-7, 10^-56
      {323, {2, 18}},      // octal 503: 10^3, 10^320
      {-346, {1, 9, 18}},  // octal 532: 10^-2, 10^-24, 10^-320
      {383, {6, 13, 18}},  // octal 577
      {64, {14}},          // 10^64
  };
  const PowerOfTenTable& table = PowersOfTen();
  const Extended start{false, 16390, 0xB3A1C2D4E5F60789};
  for (const auto& c : cases) {
    Extended expected = start;
    for (const int entry : c.entries) {
      // Every product is rounded, so the order matters for an exact match. The sign of m picks the
      // half of the table.
      expected =
          ExtendedMultiply(expected, c.m < 0 ? table.negative[entry] : table.positive[entry]);
    }
    EXPECT_EQ(ScaleByPowerOfTen(start, c.m), expected) << c.m;
  }
}

TEST(ScaleByPowerOfTen, StaysWithinThreeUnitsOfTheExactPower) {
  // Up to three table entries and two rounded products, each off by at most
  // half a unit of the last place.
  for (int m = -383; m <= 383; ++m) {
    const Extended x = ScaleByPowerOfTen(ExtendedFromUnsigned(1), m);
    const BigNatural power = BigNatural::PowerOfTen(m < 0 ? -m : m);
    const int q = x.exponent - Extended::kBias - 63;
    // |x - 10^m| <= 3 units of 2^q, scaled to integers as in IsNearest.
    BigNatural scaled(x.significand);
    BigNatural target(1);
    BigNatural tolerance(3);
    if (m >= 0) {
      target = power;
    } else {
      // For negative m both sides are multiplied by 10^-m, which turns the target into 1 and
      // avoids a fraction.
      scaled = scaled * power;
      tolerance = tolerance * power;
    }
    if (q >= 0) {
      scaled.ShiftLeft(q);
      tolerance.ShiftLeft(q);
    } else {
      target.ShiftLeft(-q);
    }
    EXPECT_LE(BigNatural::Compare(BigNatural::Distance(scaled, target), tolerance), 0) << m;
  }
}

}  // namespace
}  // namespace valscope
