// The number engine of the field scanner: reads one number of the input line
// twice, as a 32-bit whole number and as a double, from the same text.
#pragma once

#include <cstdint>

#include "runtime/Types.h"

namespace valscope {

enum ScanFlags : std::uint8_t {
  SCAN_OVERFLOW = 0x01,  // the real reading overflowed
  SCAN_REAL = 0x20,      // the field is not a 32-bit whole number
  SCAN_WIDE = 0x80,      // the field is not a 16-bit whole number
};

// What the number engine read: both readings, the flags and the radix.
struct ScanResult {
  Long integer = 0;  // valid only while SCAN_REAL is clear
  double real = 0.0;
  std::uint8_t flags = 0;
  std::uint8_t radix = 0;  // 0 decimal, 8 octal, 16 hexadecimal
};

// A letter a to z in capitals; any other character as it is.
constexpr std::uint8_t Uppercase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// At most this many characters are examined from the start of a number.
constexpr int NUMBER_CHAR_LIMIT = 255;

// Reads the number at position in the radix (0 decimal, 8 or 16) and leaves
// position at the first character that does not belong to it. Characters
// from limit on are not looked at; limit must not lie beyond the zero byte
// that ends the text. Sets SCAN_REAL and SCAN_OVERFLOW; never fails.
ScanResult ReadNumber(const std::uint8_t*& position, const std::uint8_t* limit, int radix);
// The same without the shortcut that ReadNumber takes for a plain whole
// decimal number: the general reading of every text, for the tests that
// hold the shortcut to it.
ScanResult ReadNumberInGeneral(const std::uint8_t*& position, const std::uint8_t* limit, int radix);

}  // namespace valscope
