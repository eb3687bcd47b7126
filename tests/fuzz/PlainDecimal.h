// A simple, independent reading of the plainest numeric field: blanks, an
// optional sign and 1 to 9 decimal digits, nothing else. The fuzz targets
// compare the scanner's and the program's results against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace valscope::fuzz {

// The value of the field, or nothing when the text has any other form.
inline std::optional<std::int32_t> PlainDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t digits = text.size() - at;
  if (digits < 1 || digits > 9) return std::nullopt;
  std::int32_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return negative ? -value : value;
}

}  // namespace valscope::fuzz
