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

// The two banner lines as they are written to redirected output.
inline const char* const kBannerLine1 =
    "       Input value using <&H> prefix and <&> suffix if HEX";
inline const char* const kBannerLine2 = "                  Null or zero entry will end";
inline const std::string kBannerBytes = std::string(kBannerLine1) + "\r\n" + kBannerLine2 + "\r\n";

// The report of an error raised while the input statement reads a line.
inline std::string InputErrorReport(int error) {
  return "\r\nError " + std::to_string(error) + " occurred in module VALSCOPE at address " +
         AddressOfCall("rt.InputStatement(") + "\r\n";
}

}  // namespace valscope::test
