// The entries a test gives a run: the whole numbers from one to the other.
#pragma once

#include <string>
#include <string_view>

namespace valscope::test {

// The numbers from `from` to `to`, each followed by the line end given.
inline std::string EntryLines(int from, int to, std::string_view lineEnd = "\n") {
  std::string lines;
  for (int n = from; n <= to; ++n) lines.append(std::to_string(n)).append(lineEnd);
  return lines;
}

}  // namespace valscope::test
