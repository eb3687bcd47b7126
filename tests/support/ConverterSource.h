// What the converter's output and reports hold: the address a report names
// for each of its calls, and its banner.
#pragma once

#include <cstdio>
#include <string>

#include "converter/ConverterLoop.h"

namespace valscope::test {

// "SSSS:OOOO", the address that a report names for the converter's call.
inline std::string AddressOfCall(ConverterCall call) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(kConverterModule.codeSegment),
                static_cast<unsigned>(call));
  return text;
}

// The two banner lines as they are written to redirected output.
inline const char* const kBannerLine1 =
    "       Input value using <&H> prefix and <&> suffix if HEX";
inline const char* const kBannerLine2 = "                  Null or zero entry will end";
inline const std::string kBannerBytes = std::string(kBannerLine1) + "\r\n" + kBannerLine2 + "\r\n";

// The report of an error raised while the input statement reads a line.
inline std::string InputErrorReport(int error) {
  return "\r\nError " + std::to_string(error) + " occurred in module VALSCOPE at address " +
         AddressOfCall(CALL_INPUT_STATEMENT) + "\r\n";
}

}  // namespace valscope::test
