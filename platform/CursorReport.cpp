/*
 * Tries each ESC in turn as the start of an answer and returns the first that matches in full. An
 * answer cut off by the end of the bytes gives nullopt.
 */
#include "platform/CursorReport.h"

#include <algorithm>

namespace valscope {
namespace {

// Reads a decimal number of 1 to 5 digits at pos; the value is 1-based, so it
// becomes 0-based here (a 0 counts as 1).
bool ReadNumber(std::string_view bytes, std::size_t& pos, std::uint16_t& value) {
  const std::size_t start = pos;
  unsigned long number = 0;
  // A sixth digit stays unread and then fails the caller's test for ';' or 'R'.
  while (pos < bytes.size() && pos - start < 5 && bytes[pos] >= '0' && bytes[pos] <= '9') {
    number = number * 10 + static_cast<unsigned long>(bytes[pos] - '0');
    ++pos;
  }
  if (pos == start) return false;
  // Clamping first keeps 0 from wrapping: 0 gives 0, 24 gives 23, 99999 gives 65534.
  value = static_cast<std::uint16_t>(std::clamp<unsigned long>(number, 1, 65535) - 1);
  return true;
}

}  // namespace

std::optional<CursorReport> FindCursorReport(std::string_view bytes) {
  // The search resumes just after the failed ESC, so in ESC ESC [5;10R the second one matches.
  for (std::size_t begin = bytes.find('\x1b'); begin != std::string_view::npos;
       begin = bytes.find('\x1b', begin + 1)) {
    CursorReport report;
    std::size_t pos = begin + 1;
    if (pos >= bytes.size() || bytes[pos++] != '[') continue;
    if (!ReadNumber(bytes, pos, report.row)) continue;
    if (pos >= bytes.size() || bytes[pos++] != ';') continue;
    if (!ReadNumber(bytes, pos, report.column)) continue;
    if (pos >= bytes.size() || bytes[pos++] != 'R') continue;
    report.begin = begin;
    report.end = pos;
    return report;
  }
  return std::nullopt;
}

}  // namespace valscope
