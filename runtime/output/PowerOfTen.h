// Scaling by powers of ten in double-extended precision, from a table of 38
// extended values, each the one nearest to its power of ten.
#pragma once

#include <array>

#include "runtime/output/Extended.h"

namespace valscope {

// Positive half: 10^1..10^7, 10^8..10^56 by 8, 10^64..10^320 by 64; the
// negative half holds the reciprocal powers in the same order.
struct PowerOfTenTable {
  std::array<Extended, 19> positive;
  std::array<Extended, 19> negative;
};

const PowerOfTenTable& PowersOfTen();

// x × 10^m, one rounded multiplication per non-zero octal digit of |m|.
// |m| must not exceed 383.
Extended ScaleByPowerOfTen(Extended x, int m);

}  // namespace valscope
