// The hexadecimal and octal text of a 32-bit value.
#pragma once

#include "runtime/Types.h"
#include "runtime/arith/TempStrings.h"

namespace valscope {

// Capital hexadecimal digits of the 32-bit pattern, no leading zeros, at
// least one digit, as a new temporary string. All eight digits are made at
// once from the pattern's nibbles and the significant ones copied.
const StringDescriptor* HexText(Long value, TempStrings& temps);
// The octal sibling: 1 to 11 digits.
const StringDescriptor* OctText(Long value, TempStrings& temps);

// The general form of both: the digits of the pattern in the radix of
// bitsPerDigit bits (1 to 4), made one at a time from the right.
const StringDescriptor* PowerOfTwoRadixText(Long value, unsigned bitsPerDigit, TempStrings& temps);

}  // namespace valscope
