#include "runtime/arith/LongArith.h"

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

// The quotient and remainder of the magnitudes, truncated. Dividing in
// 32-by-16-bit steps, as a 16-bit processor must, gives exactly these bits
// for every pair, so one unsigned 32-bit division stands for the steps. A
// zero divisor is the processor's divide fault.
MagnitudeDivision DivideMagnitudes(std::uint32_t dividend, std::uint32_t divisor,
                                   ErrorSink& errors) {
  if (divisor == 0) [[unlikely]]
    errors.Raise(ERR_DIVISION_BY_ZERO);
  return {dividend / divisor, dividend % divisor};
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
