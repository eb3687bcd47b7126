// Keys typed before the built program takes its terminal, under the shell's
// own line handling (canonical mode, CR turned into LF), arrive as the keys
// typed: each Enter ends its entry, so two entries typed ahead are two
// conversions. On a pseudo-terminal byte for byte, and from an interactive
// shell in tmux, typed during a wait before the run as a user types ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/ProgramTranscript.h"
#include "tests/support/AnsweringPty.h"
#include "tests/support/TerminalBytes.h"
#include "tests/support/Tmux.h"

namespace valscope::test {
namespace {

using fuzz::ConversionLine;

TEST(TerminalTypeahead, EntriesTypedBeforeTheStartAreEachConverted) {
  AnsweringPty pty(QuestionAnswers{.keyboard = kNoEnhancement});
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  ASSERT_NE(before.c_iflag & ICRNL, 0u) << "a new terminal maps CR to LF";
  pty.Type("255\r4097\r");
  ASSERT_TRUE(pty.WaitForText("4097\r\n")) << "the terminal's own echo";
  ASSERT_TRUE(pty.Start(OnTheTerminal(pty, "xterm-256color")));
  ASSERT_TRUE(pty.WaitFor([](const std::string& out) {
    return WithoutSequences(out).find(ConversionLine(4097)) != std::string::npos;
  })) << Printable(pty.Output());
  const std::string shown = WithoutSequences(pty.Output());
  const std::size_t first = shown.find(ConversionLine(255));
  EXPECT_NE(first, std::string::npos) << Printable(shown);
  EXPECT_LT(first, shown.find(ConversionLine(4097)));
  pty.Type("0\r");
  const ExitStatus status = pty.Finish();
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

TEST(TerminalTypeahead, EntriesTypedDuringASleepBeforeTheRunAreEachConverted) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  char dirTemplate[] = "/tmp/valscope-typeahead-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string go = dir + "/go";
  TmuxSession tmux(80, 25, "env TERM=tmux-256color LC_ALL=C.UTF-8 'PS1=$ ' sh -i");
  ASSERT_TRUE(tmux.WaitForText("$"));
  // The sleep lasts until both entries have been typed, however long the
  // typing takes.
  tmux.Text("until [ -e " + Quote(go) + " ]; do sleep 0.05; done; " + VALSCOPE_BINARY);
  tmux.Keys("Enter");
  tmux.Text("255");
  tmux.Keys("Enter");
  tmux.Text("4097");
  tmux.Keys("Enter");
  const auto shows = [&](const std::string& row) {
    const std::vector<std::string> screen = tmux.Screen();
    return std::find(screen.begin(), screen.end(), row) != screen.end();
  };
  const bool echoed = tmux.WaitFor([&] { return shows("4097"); });
  Shell("touch " + Quote(go));
  ASSERT_TRUE(echoed) << "the shell's line handling echoes what is typed ahead: " << tmux.History();
  EXPECT_TRUE(tmux.WaitFor([&] { return shows(ConversionLine(4097)); })) << tmux.History();
  EXPECT_TRUE(shows(ConversionLine(255))) << tmux.History();
  tmux.Text("0");
  tmux.Keys("Enter");
  EXPECT_TRUE(tmux.WaitFor([&] { return shows("$"); }));
  Shell("rm -rf " + Quote(dir));
}

}  // namespace
}  // namespace valscope::test
