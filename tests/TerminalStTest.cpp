// The built program in a real st (Debian's stterm, TERM=st-256color) under
// Xvfb, run from an interactive shell as a user runs it. st takes the
// keyboard-protocol question for "restore cursor": asked between saving and
// restoring the cursor it moves nothing, so the shell's rows move up and
// out of the window (st keeps no scrollback) and none is left under the run.
// st's Delete and Insert, which it sends in its default keypad mode as
// sequences its entry does not name, edit the entry.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fuzz/ProgramTranscript.h"
#include "tests/support/StSession.h"

namespace valscope::test {
namespace {

const std::string kBinary = VALSCOPE_BINARY;
const std::string kBanner = "       Input value using <&H> prefix and <&> suffix if HEX";
const std::string kBannerEnd = "                  Null or zero entry will end";

using fuzz::ConversionLine;

class StTerminal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!HaveSt()) GTEST_SKIP() << "st, Xvfb or xdotool is not installed";
    char dirTemplate[] = "/tmp/valscope-st-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
  }
  void TearDown() override {
    if (!dir_.empty()) Shell("rm -rf " + Quote(dir_));
  }
  std::string dir_;
};

// The window's rows from the banner down are the run's or blank; the rows
// above it, if any, are the shell's last rows in the order it wrote them.
void ExpectNoShellRowUnderTheRun(const std::vector<std::string>& window,
                                 const std::vector<std::string>& runRows) {
  const auto banner = std::find(window.begin(), window.end(), kBanner);
  ASSERT_NE(banner, window.end()) << testing::PrintToString(window);
  for (auto row = banner; row != window.end(); ++row) {
    EXPECT_TRUE(row->empty() || std::find(runRows.begin(), runRows.end(), *row) != runRows.end())
        << "not the run's: " << *row << "\n"
        << testing::PrintToString(window);
  }
  int next = 0;  // the number the row above the banner, if any, must show
  for (auto row = window.begin(); row != banner; ++row) {
    if (row->empty() || row->starts_with("$ ")) continue;
    const int number = std::atoi(row->c_str());
    EXPECT_TRUE(next == 0 || number == next) << *row;
    next = number + 1;
  }
  EXPECT_TRUE(next == 0 || next == 141) << "the shell's rows end at its last one";
}

TEST_P(StTerminal, StartsBelowTheShellsRowsAndItsDeleteAndInsertEdit) {
  const int rows = GetParam();
  StSession st(80, rows, dir_);
  ASSERT_TRUE(st.Ready()) << st.Problem();
  st.Text("seq 101 140; " + kBinary);
  st.Keys("Return");
  // The prompt is there (under the shell's old rows too, where they are
  // left on the window).
  std::vector<std::string> window;
  ASSERT_TRUE(PollUntil([&] {
    window = st.History();
    return std::find(window.begin(), window.end(), "Value") != window.end();
  })) << testing::PrintToString(window);
  ExpectNoShellRowUnderTheRun(window, {kBanner, kBannerEnd, "Value"});

  // The entry's conversion has come, and the next prompt below it (the
  // prompt alone is the last row before the keys are taken too).
  const auto converted = [&](int value) {
    return PollUntil([&] {
      window = st.History();
      return std::find(window.begin(), window.end(), ConversionLine(value)) != window.end() &&
             !window.empty() && window.back() == "Value";
    });
  };
  // Delete at the start of 12345 takes the 1 away.
  st.Text("12345");
  st.Keys("Home Delete Return");
  ASSERT_TRUE(converted(2345)) << testing::PrintToString(window);
  // Insert turns insert mode on: the 3 goes in before the 4 instead of
  // over it.
  st.Text("145");
  st.Keys("Left Left Insert 3 Return");
  ASSERT_TRUE(converted(1345)) << testing::PrintToString(window);
  const std::vector<std::string> runRows = {
      kBanner,      kBannerEnd,           "Value 2345", ConversionLine(2345),
      "Value 1345", ConversionLine(1345), "Value"};
  ExpectNoShellRowUnderTheRun(window, runRows);
  EXPECT_NE(std::find(window.begin(), window.end(), ConversionLine(2345)), window.end())
      << testing::PrintToString(window);
  EXPECT_NE(std::find(window.begin(), window.end(), ConversionLine(1345)), window.end())
      << testing::PrintToString(window);

  st.Text("0");
  st.Keys("Return");
  EXPECT_TRUE(st.ShowsLastRow("$"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, StTerminal, ::testing::Values(24, 25),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Rows" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace valscope::test
