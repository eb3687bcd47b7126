#include "runtime/arith/LongArith.h"

#include <bit>
#include <cstdint>

namespace valscope {

namespace {

// Quotient and remainder of two magnitudes.
struct MagnitudeDivision {
  std::uint32_t quotient;
  std::uint32_t remainder;
};

// Two's complement magnitude: -2147483648 gives 2147483648.
std::uint32_t Magnitude(Long value) {
  const auto bits = static_cast<std::uint32_t>(value);
  return value < 0 ? 0u - bits : bits;
}

Long WithSign(std::uint32_t magnitude, bool negative) {
  return static_cast<Long>(negative ? 0u - magnitude : magnitude);
}

// Divides with 32-by-16-bit steps only, the way a 16-bit processor does it.
MagnitudeDivision DivideMagnitudes(std::uint32_t dividend, std::uint32_t divisor,
                                   ErrorSink& errors) {
  if (divisor == 0) errors.Raise(ERR_DIVISION_BY_ZERO);

  if (divisor < 0x10000u) {
    // High half first; its remainder is below the divisor, so joined with the
    // low half it still gives a quotient that fits in 16 bits.
    const std::uint32_t high = dividend >> 16;
    const std::uint32_t quotientHigh = high / divisor;
    const std::uint32_t rest = ((high % divisor) << 16) | (dividend & 0xFFFFu);
    return {(quotientHigh << 16) | (rest / divisor), rest % divisor};
  }

  // Scale both down by the same count of bits, the fewest that bring the
  // divisor within 16 bits. The trial quotient is then the true quotient or
  // one more, which the product with the full divisor tells apart; the
  // correction is arithmetic, not a branch, since either case is as likely.
  const int shift = std::bit_width(divisor) - 16;
  std::uint32_t quotient = (dividend >> shift) / (divisor >> shift);
  std::uint32_t product = quotient * divisor;
  const std::uint32_t over = product > dividend ? 1u : 0u;
  quotient -= over;
  product -= divisor & (0u - over);
  return {quotient, dividend - product};
}

}  // namespace

Long LongDivide(Long dividend, Long divisor, ErrorSink& errors) {
  const bool negative = (dividend < 0) != (divisor < 0);
  const MagnitudeDivision result =
      DivideMagnitudes(Magnitude(dividend), Magnitude(divisor), errors);
  return WithSign(result.quotient, negative);
}

Long LongRemainder(Long dividend, Long divisor, ErrorSink& errors) {
  const MagnitudeDivision result =
      DivideMagnitudes(Magnitude(dividend), Magnitude(divisor), errors);
  return WithSign(result.remainder, dividend < 0);
}

bool LongCompare(Long left, Long right) {
  return left == right;
}

}  // namespace valscope
