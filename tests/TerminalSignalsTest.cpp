// The built program in a real terminal (tmux) under the signals of a Unix
// session: stopped and continued by job control, a changed window size,
// break and quit signals that it ignores, and signals that end it. Whenever
// the terminal goes back to the shell, it is as the shell had it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ConverterSource.h"
#include "tests/support/FileText.h"
#include "tests/support/Tmux.h"

namespace valscope::test {
namespace {

const std::string kBinary = VALSCOPE_BINARY;
const char* const kBanner1 = kBannerLine1;
constexpr std::size_t kPromptRow = 2;

class TerminalSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    char dirTemplate[] = "/tmp/valscope-signals-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
  }
  void TearDown() override {
    if (!dir_.empty()) Shell("rm -rf " + dir_);
  }
  std::string File(const std::string& name) const { return FileText(dir_ + "/" + name); }
  bool WaitForFile(TmuxSession& s, const std::string& name) {
    return s.WaitFor([&] { return !File(name).empty(); });
  }
  // The settings of the terminal before the program, then the program on a
  // cleared window, its exit status and the settings after it.
  std::string Wrapped() const {
    return "env TERM=tmux-256color LC_ALL=C.UTF-8 sh -c " +
           Quote("stty -g > " + dir_ + "/before; printf '\\033[H\\033[2J'; " + kBinary +
                 "; echo $? > " + dir_ + "/status; stty -g > " + dir_ + "/after; sleep 30");
  }
  static std::string ProgramPid(TmuxSession& s) {
    std::string pid = Shell("pgrep -P " + s.PanePid() + " -x valscope");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return pid;
  }
  static bool WaitForPrompt(TmuxSession& s, const std::string& row) {
    return s.WaitFor([&] { return s.Row(kPromptRow) == row; });
  }
  // Types a line and waits for its conversion line below the prompt.
  static bool Convert(TmuxSession& s, const std::string& typed, const std::string& conversion) {
    s.Text(typed);
    s.Keys("Enter");
    return s.WaitForText(conversion);
  }
  std::string dir_;
};

// Stopped by SIGTSTP under a job-control shell, the program gives the shell a
// cooked terminal with a visible cursor; "fg" brings back its screen over
// what the shell wrote, and the line being typed goes on.
TEST_F(TerminalSignals, StopAndContinueUnderJobControl) {
  TmuxSession s(80, 25,
                "env TERM=tmux-256color LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i");
  ASSERT_TRUE(s.WaitForText("$"));
  s.Text("stty -g > " + dir_ + "/before; printf '\\033[H\\033[2J'; " + kBinary);
  s.Keys("Enter");
  ASSERT_TRUE(WaitForPrompt(s, "Value"));
  s.Text("12");
  ASSERT_TRUE(WaitForPrompt(s, "Value 12"));
  const std::string pid = ProgramPid(s);
  ASSERT_FALSE(pid.empty());

  Shell("kill -TSTP " + pid);
  ASSERT_TRUE(s.WaitForText("Stopped"));
  s.Text("stty -g > " + dir_ + "/stopped");
  s.Keys("Enter");
  ASSERT_TRUE(WaitForFile(s, "stopped"));
  EXPECT_EQ(File("stopped"), File("before")) << "cooked mode at the shell";
  EXPECT_TRUE(s.CursorVisible());

  s.Text("fg");
  s.Keys("Enter");
  // The run goes on below what the shell wrote, which stays: the line being
  // typed on a row below the shell's "fg".
  std::size_t fgRow = 0;
  ASSERT_TRUE(s.WaitFor([&] {
    const auto rows = s.Screen();
    bool fg = false;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      fg = fg || rows[row].ends_with("fg");
      if (fg && rows[row] == "Value 12") {
        fgRow = row;
        return true;
      }
    }
    return false;
  })) << "the line drawn again";
  EXPECT_NE(s.History().find(kBanner1), std::string::npos) << "the run's rows above stay";
  EXPECT_TRUE(Convert(s, "3", " 123      0 K : 123      0 M : 123     7B")) << "typing goes on";
  EXPECT_EQ(s.Row(fgRow), "Value 123");

  s.Text("0");
  s.Keys("Enter");
  ASSERT_TRUE(s.WaitFor([&] { return ProgramPid(s).empty(); }));
  s.Text("stty -g > " + dir_ + "/after");
  s.Keys("Enter");
  ASSERT_TRUE(WaitForFile(s, "after"));
  EXPECT_EQ(File("after"), File("before"));
}

// A new window size (SIGWINCH) keeps the mode chosen at the start: the
// screen is drawn anew in its placement on the new window (a narrower one
// cuts the rows at its edge), and typing goes on where it was.
TEST_F(TerminalSignals, WindowSizeChangeKeepsTheModeAndDrawsItAnew) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(WaitForPrompt(s, "Value"));
  s.Text("00");
  ASSERT_TRUE(WaitForPrompt(s, "Value 00"));
  ASSERT_TRUE(s.Resize(60, 20));
  const std::string line = std::string(60, '0') + "127";
  s.Text(line.substr(2));
  ASSERT_TRUE(s.WaitForText("Value " + line.substr(0, 54)));
  EXPECT_EQ(s.Row(kPromptRow), "Value " + line.substr(0, 54)) << "cut at the window's edge";
  EXPECT_EQ(s.Row(kPromptRow + 1), "") << "not wrapped by the terminal";
  EXPECT_TRUE(Convert(s, "", " 127      0 K : 127      0 M : 127     7F"));
  ASSERT_TRUE(s.Resize(80, 25));
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value " + line; }))
      << "the whole row again, in the mode of 80 columns";
  EXPECT_EQ(s.Row(0), kBanner1);
  EXPECT_FALSE(s.Dead());
}

// SIGINT and SIGQUIT are Ctrl+C and Ctrl+Break, which the program ignores as
// signals.
TEST_F(TerminalSignals, InterruptAndQuitAreIgnored) {
  TmuxSession s(80, 25, Wrapped());
  ASSERT_TRUE(WaitForPrompt(s, "Value"));
  const std::string pid = ProgramPid(s);
  ASSERT_FALSE(pid.empty());
  Shell("kill -INT " + pid + "; kill -QUIT " + pid);
  EXPECT_TRUE(Convert(s, "5", " 5      0 K : 5      0 M : 5     5"));
  EXPECT_TRUE(File("status").empty()) << "still running";
}

// A hang-up and a crash end the program by their signal, with the terminal
// given back as it was found.
TEST_F(TerminalSignals, EndingSignalsGiveTheTerminalBack) {
  const std::pair<const char*, const char*> cases[] = {{"HUP", "129\n"}, {"SEGV", "139\n"}};
  for (const auto& [name, status] : cases) {
    SCOPED_TRACE(name);
    Shell("rm -f " + dir_ + "/*");
    TmuxSession s(80, 25, Wrapped());
    ASSERT_TRUE(WaitForPrompt(s, "Value"));
    s.Text("12");
    s.Keys("IC");  // the insert cursor
    ASSERT_TRUE(WaitForPrompt(s, "Value 12"));
    Shell(std::string("kill -") + name + " " + ProgramPid(s));
    ASSERT_TRUE(WaitForFile(s, "after"));
    EXPECT_EQ(File("status"), status);
    EXPECT_EQ(File("after"), File("before"));
    EXPECT_TRUE(s.CursorVisible());
  }
}

}  // namespace
}  // namespace valscope::test
