// Where the converter's calls stand in its source, which is what the address
// of a report names.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace valscope::test {

// "0001:OOOO" for the first converter line that holds the text.
inline std::string AddressOfCall(const std::string& call) {
  std::ifstream source(std::string(VALSCOPE_SOURCE_DIR) + "/converter/ConverterLoop.cpp");
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find(call) != std::string::npos) {
      char text[16];
      std::snprintf(text, sizeof text, "0001:%04X", static_cast<unsigned>(number));
      return text;
    }
  }
  return "not found";
}

}  // namespace valscope::test
