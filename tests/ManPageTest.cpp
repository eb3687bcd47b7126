// The manual page: it renders without a warning, and the report it shows
// names the address that the program gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/ConverterSource.h"

namespace valscope::test {
namespace {

const std::string kManPage = std::string(VALSCOPE_SOURCE_DIR) + "/docs/valscope.1";

// What the shell command writes on standard output and standard error, and
// whether it succeeded.
bool RunCommand(const std::string& command, std::string& output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  return pclose(pipe) == 0;
}

TEST(ManPage, RendersWithoutWarnings) {
  std::string ignored;
  if (!RunCommand("command -v groff", ignored)) GTEST_SKIP() << "groff is not installed";
  std::string warnings;
  EXPECT_TRUE(RunCommand("groff -man -Tutf8 -ww -z '" + kManPage + "'", warnings));
  EXPECT_EQ(warnings, "");
}

TEST(ManPage, ShowsTheAddressOfTheInputStatement) {
  std::ifstream file(kManPage);
  const std::string page{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::string report =
      "Error 62 occurred in module VALSCOPE at address " + AddressOfCall(CALL_INPUT_STATEMENT);
  EXPECT_NE(page.find(report), std::string::npos) << report;
}

}  // namespace
}  // namespace valscope::test
