// A file's whole text, for the tests that read back what a run or a
// terminal wrote; an empty string when the file is not there.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace valscope::test {

inline std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace valscope::test
