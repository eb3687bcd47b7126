// 32-bit signed division, remainder and comparison.
#pragma once

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"

namespace valscope {

// Truncated toward zero; a zero divisor raises ErrorCode 11. No overflow test:
// -2147483648 / -1 gives -2147483648.
Long LongDivide(Long dividend, Long divisor, ErrorSink& errors);
// Remainder with the sign of the dividend; a zero divisor raises ErrorCode 11.
Long LongRemainder(Long dividend, Long divisor, ErrorSink& errors);
// True when all 32 bits are equal.
bool LongCompare(Long left, Long right);

}  // namespace valscope
