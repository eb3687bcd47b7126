// Rows for a failure's message: each on a line of its own after its index
// and a bar ("0|text"), so that blank rows and trailing blanks show.
#pragma once

#include <string>
#include <vector>

namespace valscope::test {

inline std::string NumberedRows(const std::vector<std::string>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) text += std::to_string(i) + "|" + rows[i] + "\n";
  return text;
}

}  // namespace valscope::test
