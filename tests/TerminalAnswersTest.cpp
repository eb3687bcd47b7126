// The built program and the questions it asks its terminal, on a
// pseudo-terminal: answers that come in time or late are taken as answers
// and never become keys, and a batch run (neither standard handle the
// terminal) asks nothing, reads nothing and sends nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/AnsweringPty.h"
#include "tests/support/TerminalBytes.h"

namespace valscope::test {
namespace {

using std::chrono::milliseconds;

const std::string kSevenConverted = " 7      0 K : 7      0 M : 7     7";

// A cursor report for row 1, column 5: the same bytes as Ctrl+F3.
const std::string kReportLikeCtrlF3 = "\x1b[1;5R";

struct AnswerCase {
  const char* name;
  milliseconds cursorDelay;
  milliseconds keyboardDelay;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalAnswers : public ::testing::TestWithParam<AnswerCase> {};

// The answers come after their delays; once both have been typed back, the
// user types 7 and Enter, then 0 and Enter. Whatever the delay, the line
// holds just the 7, nothing rings, and the run ends as usual.
TEST_P(TerminalAnswers, AnswersAreNeverKeys) {
  const AnswerCase& c = GetParam();
  AnsweringPty pty(
      QuestionAnswers{kOffersEnhancement, kReportLikeCtrlF3, c.keyboardDelay, c.cursorDelay});
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  ASSERT_TRUE(pty.Start(OnTheTerminal(pty, "xterm-256color")));
  ASSERT_TRUE(pty.WaitForText("Value ")) << Printable(pty.Output());
  ASSERT_TRUE(pty.WaitForAnswers());
  pty.Type("7\r");
  ASSERT_TRUE(pty.WaitForText(kSevenConverted)) << Printable(pty.Output());
  pty.Type("0\r");
  const ExitStatus status = pty.Finish();
  EXPECT_EQ(status.code, 0);
  const std::string text = WithoutSequences(pty.Output());
  EXPECT_NE(text.find("Value 7"), std::string::npos) << Printable(pty.Output());
  EXPECT_EQ(text.find("Redo from start"), std::string::npos);
  EXPECT_EQ(pty.Output().find('\a'), std::string::npos) << "a beep: " << Printable(pty.Output());
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

INSTANTIATE_TEST_SUITE_P(
    Delays, TerminalAnswers,
    ::testing::Values(AnswerCase{"InTime", milliseconds(0), milliseconds(0)},
                      AnswerCase{"CursorAfter300ms", milliseconds(300), milliseconds(0)},
                      AnswerCase{"CursorAfterOneSecond", milliseconds(1000), milliseconds(0)},
                      AnswerCase{"KeyboardAfter300ms", milliseconds(0), milliseconds(300)},
                      AnswerCase{"KeyboardAfterOneSecond", milliseconds(0), milliseconds(1000)},
                      AnswerCase{"BothAfterOneSecond", milliseconds(1000), milliseconds(1000)}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) {
      return std::string(param.param.name);
    });

// A batch run with the terminal as its controlling terminal: the settings
// stay, the redirected output is the same as without a terminal, and nothing
// is sent or read (a line typed ahead is left for the shell); only a run that
// must draw (byte 20 shows the key line) uses the terminal, and it ends,
// with the cursor visible, whether the terminal answers late or never.
struct BatchCase {
  const char* name;
  std::string input;
  std::optional<milliseconds> answerDelay;  // nothing: a terminal that never answers
  bool draws;
};

void PrintTo(const BatchCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalBatch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(TerminalBatch, LeavesTheTerminalAlone) {
  const BatchCase& c = GetParam();
  // Without a terminal the key line is Error 68; with one it is drawn where
  // the redirected output does not go.
  RunRequest detached;
  detached.input = c.input;
  std::erase(detached.input, '\x14');
  detached.environment = TerminalEnvironment("xterm-256color");
  const RunResult expected = RunChild(kProgram, detached);

  AnsweringPty pty(c.answerDelay ? QuestionAnswers{kNoEnhancement, CursorReport(kWindowRows),
                                                   *c.answerDelay, *c.answerDelay}
                                 : kNoAnswers);
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  const std::string typedAhead = "typed ahead\n";
  pty.Type(typedAhead);
  ASSERT_TRUE(pty.WaitForText("typed ahead\r\n")) << "the terminal's echo";
  const std::size_t echoed = pty.Output().size();
  Pipe input = MakePipe();
  ASSERT_EQ(::write(input.write.get(), c.input.data(), c.input.size()),
            static_cast<ssize_t>(c.input.size()));
  input.write.Close();
  Pipe output = MakePipe();
  ChildSetup setup{kProgram,
                   {},
                   TerminalEnvironment("xterm-256color"),
                   {{0, input.read.get()}, {1, output.write.get()}, {2, output.write.get()}}};
  ASSERT_TRUE(pty.Start(setup));
  output.write.Close();
  const ExitStatus status = pty.Finish();
  EXPECT_FALSE(status.timedOut);
  EXPECT_EQ(status.code, expected.status.code);
  EXPECT_EQ(ReadRest(output.read.get()), expected.output) << "the same bytes as without a terminal";
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  const std::string sent = pty.Output().substr(echoed);
  if (c.draws) {
    EXPECT_NE(sent, "");
    const std::size_t hidden = sent.rfind("\x1b[?25l");
    EXPECT_TRUE(hidden == std::string::npos || sent.find("\x1b[?25h", hidden) != std::string::npos)
        << "the cursor is left visible: " << Printable(sent);
  } else {
    EXPECT_EQ(sent, "") << "nothing sent to the terminal";
    EXPECT_EQ(pty.TypedAndUnread(), typedAhead) << "the typeahead is the shell's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TerminalBatch,
    ::testing::Values(BatchCase{"ZeroEntry", "5\r0\r", milliseconds(0), false},
                      BatchCase{"EndOfInputReport", "5\r", milliseconds(0), false},
                      BatchCase{"BreakReport", "12\x03", milliseconds(0), false},
                      BatchCase{"KeyLineOnASilentTerminal",
                                "\x14"
                                "5\r0\r",
                                std::nullopt, true},
                      BatchCase{"KeyLineWithSlowAnswers",
                                "\x14"
                                "5\r",
                                milliseconds(1000), true}),
    [](const ::testing::TestParamInfo<BatchCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace valscope::test
