// Finds the terminal's answer to a cursor position query (ESC [ row ; col R)
// among the bytes read from it; whatever else arrived is typed keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace valscope {

// The cursor position query that the terminal answers.
constexpr std::string_view CURSOR_POSITION_QUERY = "\x1b[6n";

struct CursorReport {
  std::uint16_t row = 0;  // 0-based
  std::uint16_t column = 0;
  std::size_t begin = 0;  // the answer's bytes are [begin, end)
  std::size_t end = 0;
};

// The first complete answer in the bytes, if there is one.
std::optional<CursorReport> FindCursorReport(std::string_view bytes);

}  // namespace valscope
