// The printed form of a number, without the blank that follows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/Types.h"

namespace valscope {

// At least 25 characters: the laid-out number and its terminating NUL.
constexpr std::size_t NUMBER_TEXT_BUFFER_SIZE = 32;

// Writes the sign character and the fixed or exponent form into buffer, ended
// by a NUL, and returns its length (sign included, NUL not).
std::size_t LayOutNumber(const NumericValue& value, char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]);

// The number as the print statement writes it: its text and one blank, ended
// by a NUL; returns the length, blank included.
std::size_t LayOutNumberItem(const NumericValue& value, char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]);
// The same for a 16-bit or 32-bit integer.
std::size_t LayOutWholeNumberItem(std::int32_t value, char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]);

}  // namespace valscope
