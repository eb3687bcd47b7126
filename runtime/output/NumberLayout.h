// The printed form of a number, without the blank that follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/Types.h"
#include "runtime/output/NumberText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace valscope {

// At least 25 characters: the laid-out number and its terminating NUL.
constexpr std::size_t NUMBER_TEXT_BUFFER_SIZE = 32;

// Writes the sign character and the fixed or exponent form into buffer, ended
// by a NUL, and returns its length (sign included, NUL not).
std::size_t LayOutNumber(const NumericValue& value, char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]);

// The number as the print statement writes it: its text and one blank, ended
// by a NUL; returns the length, blank included.
std::size_t LayOutNumberItem(const NumericValue& value, char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]);

// A whole number's digits are exact and at most 10, within both precisions,
// and its exponent is not negative: the fixed form is the sign and all the
// decimal digits of the magnitude. The text, and the blank when one follows,
// are made in registers and stored in one 16-byte store, so that reading the
// text back a word at a time does not wait on several smaller stores.
inline std::size_t LayOutWholeNumber(std::int32_t whole, bool blank,
                                     char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]) {
  static_assert(NUMBER_TEXT_BUFFER_SIZE >= 16);
  const std::uint32_t magnitude =
      whole < 0 ? 0u - static_cast<std::uint32_t>(whole) : static_cast<std::uint32_t>(whole);
  const WholeNumberDigits digits = WholeNumberDigitsOf(magnitude, blank ? ' ' : 0);
  const auto length = static_cast<std::size_t>(digits.count) + 1;
  const U128 text = U128{whole < 0 ? std::uint8_t{'-'} : std::uint8_t{' '}} | digits.bytes << 8;
#if defined(__SSE2__)
  _mm_storeu_si128(
      reinterpret_cast<__m128i*>(buffer),
      _mm_set_epi64x(static_cast<long long>(text >> 64), static_cast<long long>(text)));
#else
  std::memcpy(buffer, &text, sizeof text);
#endif
  return blank ? length + 1 : length;
}

// The longest item of a 16-bit or 32-bit integer: the sign, ten digits and
// the blank.
constexpr std::size_t kWholeNumberItemMax = 12;

// The item of a 16-bit or 32-bit integer; inline, so that the print
// statement's integer items keep the text in registers up to its store.
inline std::size_t LayOutWholeNumberItem(std::int32_t value,
                                         char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]) {
  return LayOutWholeNumber(value, true, buffer);
}

}  // namespace valscope
