// The built program on a pseudo-terminal, stopped by SIGTSTP (as Ctrl+Z
// sends it) under a job-control shell and continued by the shell's fg: while
// a batch run streams to the terminal, while the program reads a paste, and
// while it waits for the terminal's answer to its cursor question. Every row of the run reaches the
// terminal once, nothing sent before the stop is sent again, and the
// terminal's answer is the program's, never the shell's.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/ProgramTranscript.h"
#include "tests/support/AnsweringPty.h"
#include "tests/support/EntryLines.h"
#include "tests/support/TerminalBytes.h"

namespace valscope::test {
namespace {

using fuzz::ConversionLine;

// The shell runs the program as a job of its own, with standard input from
// descriptor 3, and brings it back with fg after a moment of being stopped.
const std::string kJobShell = "set -m; \"$0\" <&3 3<&-; sleep 0.3; fg > /dev/null";

struct StopCase {
  std::string name;
  int entries;  // 1 to entries, then 0, from a pipe; none: typed at the terminal
  // The entries 1 to pasted, then 0, are typed at once at the first prompt.
  int pasted;
  // The stop comes once the program has sent this text.
  std::string stopAfter;
  std::chrono::milliseconds answerDelay;  // of the answer to the cursor question
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

// The rows of what the program drew, its escape sequences taken out.
std::vector<std::string> TextRows(const std::string& bytes) {
  std::vector<std::string> rows(1);
  for (const char c : WithoutSequences(bytes)) {
    if (c == '\n') {
      rows.emplace_back();
    } else if (c != '\r') {
      rows.back().push_back(c);
    }
  }
  return rows;
}

// The first child of the process (the shell's job), or 0.
pid_t ChildOf(pid_t parent) {
  const std::string id = std::to_string(parent);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

long CountOf(const std::vector<std::string>& rows, const std::string& row) {
  return std::count(rows.begin(), rows.end(), row);
}

class TerminalStop : public ::testing::TestWithParam<StopCase> {
 protected:
  void SetUp() override {
    if (!HaveBash()) GTEST_SKIP() << "bash is not installed";
  }
  static bool HaveBash() { return ::access("/bin/bash", X_OK) == 0; }
};

// The entries streamed or pasted before the stop: all but the last tenth,
// which comes, with the 0, only once the run has been continued. So a run
// cannot end before the stop comes, however fast it is.
int EntriesBeforeTheStop(int entries) {
  return entries - entries / 10;
}

TEST_P(TerminalStop, EveryRowOnceAndNothingSentAgain) {
  const StopCase& c = GetParam();
  AnsweringPty pty(QuestionAnswers{.keyboard = kNoEnhancement, .cursorDelay = c.answerDelay});
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  Pipe input = MakePipe();
  ASSERT_TRUE(input.write.IsOpen());
  ChildSetup setup = OnTheTerminal(pty, "xterm-256color");
  setup.path = "/bin/bash";
  setup.arguments = {"-c", kJobShell, kProgram};
  setup.descriptors.emplace_back(3, c.entries > 0 ? input.read.get() : pty.Slave());
  ASSERT_TRUE(pty.Start(setup));
  input.read.Close();
  if (c.entries > 0) {
    const std::string given = EntryLines(1, EntriesBeforeTheStop(c.entries));
    ASSERT_EQ(::write(input.write.get(), given.data(), given.size()),
              static_cast<ssize_t>(given.size()));
  }
  if (c.pasted > 0) {
    ASSERT_TRUE(pty.WaitForText("Value ")) << Printable(pty.Output());
    pty.Type(EntryLines(1, EntriesBeforeTheStop(c.pasted), "\r"));
  }
  ASSERT_TRUE(pty.WaitForText(c.stopAfter)) << Printable(pty.Output());
  // As Ctrl+Z sends it: to the job's process group, which is the program's.
  const pid_t job = ChildOf(pty.Pid());
  ASSERT_GT(job, 0);
  ASSERT_EQ(::kill(-job, SIGTSTP), 0);
  ASSERT_TRUE(pty.WaitForText("Stopped")) << Printable(pty.Output());
  if (c.entries > 0) {
    const std::string rest = EntryLines(EntriesBeforeTheStop(c.entries) + 1, c.entries) + "0\n";
    ASSERT_EQ(::write(input.write.get(), rest.data(), rest.size()),
              static_cast<ssize_t>(rest.size()));
  }
  input.write.Close();
  if (c.pasted > 0) {
    // Typed once the run has its mode again, so that the shell's line mode
    // has none of it.
    ASSERT_TRUE(pty.WaitFor([&](const std::string&) {
      return (pty.Settings().c_lflag & ICANON) == 0;
    })) << Printable(pty.Output());
    pty.Type(EntryLines(EntriesBeforeTheStop(c.pasted) + 1, c.pasted, "\r") + "0\r");
  }
  if (c.entries == 0 && c.pasted == 0) {
    ASSERT_TRUE(pty.WaitFor([](const std::string& out) {
      return out.substr(out.find("Stopped")).find("Value ") != std::string::npos;
    })) << Printable(pty.Output());
    pty.Type("5\r0\r");
  }
  const ExitStatus status = pty.Finish();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status.signal, 0);
  const std::string& out = pty.Output();
  const std::size_t report = out.find("Stopped");
  EXPECT_EQ(out.find("Stopped", report + 1), std::string::npos) << "one stop";

  const std::vector<std::string> rows = TextRows(out);
  const int last = c.entries > 0 ? c.entries : c.pasted > 0 ? c.pasted : 5;
  if (c.entries > 0 || c.pasted > 0) {
    // The test reads nothing of the terminal between the text and the stop:
    // the run cannot write past what the terminal holds meanwhile.
    EXPECT_EQ(out.substr(0, report).find(ConversionLine(EntriesBeforeTheStop(last))),
              std::string::npos)
        << "stopped while the entries given were streamed";
  }
  for (int n = c.entries > 0 || c.pasted > 0 ? 1 : 5; n <= last; ++n) {
    ASSERT_EQ(CountOf(rows, "Value " + std::to_string(n)), 1) << n << "\n" << Printable(out);
    ASSERT_EQ(CountOf(rows, ConversionLine(n)), 1) << n << "\n" << Printable(out);
  }
  // What came before the shell's line holds no row that comes again after it.
  const std::vector<std::string> beforeStop = TextRows(out.substr(0, report));
  const std::vector<std::string> afterStop = TextRows(out.substr(report));
  for (const std::string& row : beforeStop) {
    if (row.empty() || row == "Value ") continue;  // a prompt waiting for a key is drawn again
    EXPECT_EQ(CountOf(afterStop, row), 0) << "sent again: " << row;
  }
  // The terminal's answer was read by the program, never shown or left to the shell.
  // (Looked for without its escape, which a shell's echo shows as ^[.)
  EXPECT_EQ(out.find(CursorReport(kWindowRows).substr(1)), std::string::npos) << Printable(out);
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

const StopCase kStopCases[] = {
    {"WhileABatchRunStreams", 5000, 0, "Value 500", std::chrono::milliseconds(0)},
    {"WhileTheCursorAnswerIsAwaited", 0, 0, kCursorQuestion, std::chrono::milliseconds(150)},
    // A paste as long as the terminal's input holds (4 KiB).
    {"WhileAPasteIsRead", 0, 1000, "Value 20", std::chrono::milliseconds(0)},
};

INSTANTIATE_TEST_SUITE_P(Stops, TerminalStop, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& param) {
                           return param.param.name;
                         });

}  // namespace
}  // namespace valscope::test
