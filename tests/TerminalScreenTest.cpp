// The built program in a real terminal (tmux): what the user sees, and the
// terminal given back as it was found; for each terminal type that tmux is
// told it is.
#include <gtest/gtest.h>

#include <string>

#include "tests/fuzz/ProgramTranscript.h"
#include "tests/support/ConverterSource.h"
#include "tests/support/FileText.h"
#include "tests/support/Tmux.h"

namespace valscope::test {
namespace {

// The path is pasted unquoted into the shell scripts below, so it must hold no blanks or other
// characters the shell treats specially.
const std::string kBinary = VALSCOPE_BINARY;
const char* const kBanner1 = kBannerLine1;

// The terminal types whose sequences tmux understands as its own.
const char* const kTerminalTypes[] = {"xterm-256color", "tmux-256color"};

// The shell command in the type's environment.
std::string InType(const std::string& term, const std::string& command) {
  // sh -c takes its script as one argument, so the whole command is quoted; its redirections and
  // semicolons then belong to the inner shell, which already has TERM set.
  return "env TERM=" + term + " LC_ALL=C.UTF-8 sh -c " + Quote(command);
}

// A shell that clears the window, runs the program and then reports the
// terminal's settings, so a test can compare them with those before.
std::string Wrapped(const std::string& term, const std::string& dir) {
  // The order matters. The clear puts the first banner line on row 0, and $? must be saved before
  // another command replaces it. The "after" file is written last, so once it has content "status"
  // is complete too. The sleep keeps the window open while the test reads the final screen.
  return InType(term, "stty -g > " + dir + "/before; printf '\\033[H\\033[2J'; " + kBinary +
                          "; echo $? > " + dir + "/status; stty -g > " + dir + "/after; sleep 30");
}

// The parameter is the TERM value, so each test runs once per entry of kTerminalTypes, with its
// own directory for the files that the shell leaves behind.
class TerminalScreen : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    // A writable array, because mkdtemp replaces the X's in place.
    char dirTemplate[] = "/tmp/valscope-tmux-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
  }
  void TearDown() override {
    // After a skip in SetUp the directory name is still empty and there is nothing to remove.
    if (!dir_.empty()) Shell("rm -rf " + dir_);
  }
  bool WaitForFile(TmuxSession& s, const std::string& name) {
    // Waits for content, not for existence: the shell's redirection creates the file empty before
    // the command has written to it.
    return s.WaitFor([&] { return !FileText(dir_ + "/" + name).empty(); });
  }
  // The member hides the namespace's function of the same name, so the call has to be qualified.
  std::string Wrapped() const { return valscope::test::Wrapped(GetParam(), dir_); }
  std::string InType(const std::string& command) const {
    return valscope::test::InType(GetParam(), command);
  }
  std::string dir_;
};

TEST_P(TerminalScreen, SessionIn80By25) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(s.WaitForText("Value"));
  EXPECT_EQ(s.Row(0), kBanner1);
  s.Text("255");
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitForText(" 255      0 K : 255      0 M : 255     FF"));
  EXPECT_EQ(s.Row(2), "Value 255");
  EXPECT_EQ(s.Row(3), " 255      0 K : 255      0 M : 255     FF");
  EXPECT_TRUE(s.CursorVisible()) << "the editor shows the cursor while it waits";
  // Fill the view: the window scrolls above the last row, which stays blank.
  for (int i = 0; i < 10; ++i) {
    // Each entry takes three rows: prompt, conversion and a blank. With the first prompt on row 2,
    // eleven entries would put the next one on row 35, so the view must have scrolled.
    s.Text(std::to_string(1000 + i));
    s.Keys("Enter");
  }
  ASSERT_TRUE(s.WaitForText(" 1009 "));
  // The program writes the prompt with a trailing blank, which the row read from the window does
  // not have.
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(23) == "Value"; })) << "the prompt on the view bottom";
  EXPECT_EQ(s.Row(21), " 1009      0 K : 1009      0 M : 1009     3F1");
  EXPECT_EQ(s.Row(24), "");
  s.Text("0");
  s.Keys("Enter");
  ASSERT_TRUE(WaitForFile(s, "after"));
  EXPECT_EQ(FileText(dir_ + "/status"), "0\n");
  EXPECT_EQ(FileText(dir_ + "/after"), FileText(dir_ + "/before")) << "terminal settings restored";
  EXPECT_TRUE(s.CursorVisible());
}

// The tests' tmux helper types a text that starts with "-" as text, never as
// options of its own.
TEST_P(TerminalScreen, TypedTextMayStartWithAMinus) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(s.WaitForText("Value"));
  s.Text("-1025");
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(2) == "Value -1025"; })) << s.Row(2);
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitForText(fuzz::ConversionLine(-1025)));
  s.Text("0");
  s.Keys("Enter");
  ASSERT_TRUE(WaitForFile(s, "after"));
  EXPECT_EQ(FileText(dir_ + "/status"), "0\n");
}

TEST_P(TerminalScreen, StartOnTheLastRowScrollsTheViewOnce) {
  // No clear here: seq leaves "40" on row 23 and the cursor on row 24. Two banner rows and the
  // prompt must end on row 23, so "40" moves up three rows to row 20.
  TmuxSession s(80, 25, InType("seq 40; " + kBinary + "; sleep 30"));
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(23) == "Value"; }));
  EXPECT_EQ(s.Row(20), "40");
  EXPECT_EQ(s.Row(21), kBanner1);
  EXPECT_EQ(s.Row(22), "                  Null or zero entry will end");
  EXPECT_EQ(s.Row(24), "") << "the last row is the key line";
}

TEST_P(TerminalScreen, FortyColumnsMoveItemsToTheNextLine) {
  TmuxSession s(40, 25, Wrapped());
  ASSERT_TRUE(s.WaitForText("Value"));
  // Both banner lines are longer than 40 columns and take two rows each, which puts the prompt on
  // row 4 and the conversion on row 5.
  EXPECT_EQ(s.Row(0), "       Input value using <&H> prefix and");
  s.Text("1025");
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitForText("401"));
  const auto rows = s.Screen();
  // 1025 is 1 * 1024 + 1, hence 1 K : 1. The line fills 34 columns; five blanks and "401" would
  // make it 42, so the hex item moves whole to the next row.
  EXPECT_EQ(rows[5], " 1025      1 K : 1      0 M : 1025");
  EXPECT_EQ(rows[6], "401");
}

TEST_P(TerminalScreen, SizeThatCannotBeAdoptedIsResetTo80By25) {
  TmuxSession s(100, 30, InType("echo old text; echo more; " + kBinary + "; sleep 30"));
  ASSERT_TRUE(s.WaitForText("Value"));
  // Cleared, then drawn from the top left.
  EXPECT_EQ(s.Row(0), kBanner1);
  for (const auto& line : s.Screen()) EXPECT_EQ(line.find("old text"), std::string::npos);
  s.Keys("C-t");
  // "10" is the last label of the key line.
  ASSERT_TRUE(s.WaitForText("10"));
  // Row 24 is the last row of the 25-row mode, although the window goes on to row 29.
  EXPECT_EQ(s.Row(24).substr(0, 9), "1       2");
  EXPECT_EQ(s.Row(29), "") << "rows outside the 25-row mode are not drawn";
}

TEST_P(TerminalScreen, BreakShowsTheKeyPromptAndEndsAfterAKey) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(s.WaitForText("Value"));
  s.Text("12");
  s.Keys("C-c");
  ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
  EXPECT_EQ(s.Row(2), "Value 12*Break*");
  // The shell writes the status only when the program has ended, so an empty file shows that it is
  // still running.
  EXPECT_TRUE(FileText(dir_ + "/status").empty()) << "waiting for the key";
  // Keys typed in the first half second are emptied away before the wait, so
  // the key is pressed until the program has taken one.
  ASSERT_TRUE(s.WaitFor([&] {
    s.Keys("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return !FileText(dir_ + "/after").empty();
  }));
  EXPECT_EQ(FileText(dir_ + "/status"), "0\n");
  EXPECT_EQ(FileText(dir_ + "/after"), FileText(dir_ + "/before"));
  EXPECT_TRUE(s.CursorVisible());
}

TEST_P(TerminalScreen, ControlCharactersShowAsTheirGlyphs) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(s.WaitForText("Value"));
  s.Keys("C-a");
  ASSERT_TRUE(s.WaitForText("Value \u263A"));  // the glyph of character 1
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitForText("Redo from start"));
  EXPECT_EQ(s.Row(3), "");
  EXPECT_EQ(s.Row(4), "Redo from start");
}

TEST_P(TerminalScreen, KeyLineOnAndOff) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(s.WaitForText("Value"));
  s.Keys("C-t");
  ASSERT_TRUE(s.WaitForText("10"));
  // Labels start eight columns apart, so the tenth begins at column 72.
  EXPECT_EQ(s.Row(24),
            "1       2       3       4       5       6       7       8       9       10");
  s.Keys("C-t");
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(24).empty(); }));
  s.Text("0");
  s.Keys("Enter");
  ASSERT_TRUE(WaitForFile(s, "after"));
}

TEST_P(TerminalScreen, RedirectedOutputLeavesTheEchoOnTheScreen) {
  const std::string out = dir_ + "/out";
  TmuxSession s(80, 25,
                InType("printf '\\033[H\\033[2J'; " + kBinary + " > " + out + "; echo $? > " +
                       dir_ + "/status; sleep 30"));
  // The prompt goes to the file, so the test polls the file instead of the window.
  ASSERT_TRUE(s.WaitFor([&] { return FileText(out).find("Value ") != std::string::npos; }));
  s.Text("255");
  s.Keys("Enter");
  s.Text("0");
  s.Keys("Enter");
  ASSERT_TRUE(WaitForFile(s, "status"));
  EXPECT_EQ(FileText(out), std::string(kBanner1) +
                               "\r\n                  Null or zero entry will end\r\nValue 255\r\n"
                               " 255      0 K : 255      0 M : 255     FF\r\n\r\nValue 0\r\n");
  // Only the echo of the typed keys reaches the window; banner, prompts and conversions are in the
  // file.
  EXPECT_EQ(s.Row(0), "255");
  EXPECT_EQ(s.Row(1), "0");
  EXPECT_EQ(FileText(dir_ + "/status"), "0\n");
}

TEST_P(TerminalScreen, RedirectedInputIsEchoedAndEndsWithoutAKeyPrompt) {
  // The pipe holds one entry and then ends, so the second prompt meets the end of input. $? after
  // a pipeline is the status of its last command, here the program.
  TmuxSession s(80, 25,
                InType("printf '\\033[H\\033[2J'; printf '7\\r' | " + kBinary + "; echo $? > " +
                       dir_ + "/status; sleep 30"));
  ASSERT_TRUE(WaitForFile(s, "status"));
  EXPECT_EQ(FileText(dir_ + "/status"), "0\n");
  EXPECT_EQ(s.Row(2), "Value 7");
  EXPECT_EQ(s.Row(3), " 7      0 K : 7      0 M : 7     7");
  EXPECT_EQ(s.Row(5), "Value");
  // rfind from position 0 tests for a prefix; what follows the address is not compared.
  EXPECT_EQ(s.Row(6).rfind("Error 62 occurred in module VALSCOPE at address 0001:", 0), 0u);
  for (const auto& line : s.Screen()) EXPECT_EQ(line.find("Hit any key"), std::string::npos);
}

TEST_P(TerminalScreen, SigtermGivesTheTerminalBack) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(s.WaitForText("Value"));
  s.Keys("C-t");
  ASSERT_TRUE(s.WaitForText("10"));
  // -P limits the signal to children of this pane's process, so a valscope started by another test
  // is not hit.
  Shell("pkill -TERM -P " + s.PanePid() + " -x valscope");
  ASSERT_TRUE(WaitForFile(s, "after"));
  // The shell reports death by a signal as 128 plus its number: 128 + 15 for SIGTERM.
  EXPECT_EQ(FileText(dir_ + "/status"), "143\n");
  EXPECT_EQ(FileText(dir_ + "/after"), FileText(dir_ + "/before"));
  EXPECT_TRUE(s.CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalScreen, ::testing::ValuesIn(kTerminalTypes),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so "xterm-256color" becomes "xterm256color".
                           std::string name = param.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace valscope::test
