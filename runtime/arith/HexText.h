// The hexadecimal and octal text of a 32-bit value.
#pragma once

#include "runtime/Types.h"
#include "runtime/arith/TempStrings.h"

namespace valscope {

// Capital hexadecimal digits of the 32-bit pattern, no leading zeros, at
// least one digit, as a new temporary string.
const StringDescriptor* HexText(Long value, TempStrings& temps);
// The octal sibling: 1 to 11 digits.
const StringDescriptor* OctText(Long value, TempStrings& temps);

}  // namespace valscope
