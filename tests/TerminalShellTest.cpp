// The built program run from an interactive job-control shell in tmux, as a
// user types the commands: batch runs (neither standard handle the terminal)
// in the background, several at once, with keys typed ahead for the shell,
// a thousand in a loop; and a run whose output cannot be written. The
// terminal is the shell's again after each, exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "tests/support/FileText.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/Tmux.h"

namespace valscope::test {
namespace {

const std::string kBinary = VALSCOPE_BINARY;
const std::string kInput = "5\r0\r";

class TerminalShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    char dirTemplate[] = "/tmp/valscope-shell-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
    std::ofstream(dir_ + "/in") << kInput;
    RunRequest request;
    request.input = kInput;
    expected_ = RunChild(kBinary, request).output;
    shell_ = std::make_unique<TmuxSession>(80, 25,
                                           "env TERM=tmux-256color LC_ALL=C.UTF-8 PS1='$ ' sh -i");
    ASSERT_TRUE(shell_->WaitForText("$"));
    // A background job that touches the terminal is stopped, not let through.
    Type("stty tostop; stty -g > " + dir_ + "/before; clear");
    ASSERT_TRUE(shell_->WaitFor([&] { return shell_->Row(0) == "$"; }));
  }
  void TearDown() override {
    shell_.reset();
    if (!dir_.empty()) Shell("rm -rf " + dir_);
  }
  void Type(const std::string& line) {
    shell_->Text(line);
    shell_->Keys("Enter");
  }
  // The shell's output line, once it has come.
  bool ShellSays(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(10)) {
    return shell_->WaitFor(
        [&] {
          for (const std::string& row : shell_->Screen())
            if (row == text) return true;
          return false;
        },
        limit);
  }
  bool NothingStopped() {
    for (const std::string& row : shell_->Screen())
      if (row.find("Stopped") != std::string::npos) return false;
    return true;
  }
  void ExpectSettingsKept() {
    Type("stty -g > " + dir_ + "/after");
    ASSERT_TRUE(shell_->WaitFor([&] { return !FileText(dir_ + "/after").empty(); }));
    EXPECT_EQ(FileText(dir_ + "/after"), FileText(dir_ + "/before"));
  }
  std::string Run(const std::string& output) const {
    return kBinary + " < " + dir_ + "/in > " + dir_ + "/" + output;
  }

  std::string dir_;
  std::string expected_;  // the output of the run without a terminal
  std::unique_ptr<TmuxSession> shell_;
};

// One, two and four batch runs started in the background at once all finish
// with their output whole; none is stopped for touching the terminal.
TEST_F(TerminalShell, BackgroundRunsFinish) {
  for (const int count : {1, 2, 4}) {
    SCOPED_TRACE(count);
    std::string jobs;
    for (int i = 0; i < count; ++i)
      jobs += Run("out" + std::to_string(count) + "-" + std::to_string(i)) + " & ";
    Type(jobs + "wait; echo DONE-" + std::to_string(count) + "; jobs");
    ASSERT_TRUE(ShellSays("DONE-" + std::to_string(count)));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(FileText(dir_ + "/out" + std::to_string(count) + "-" + std::to_string(i)),
                expected_);
    }
    EXPECT_TRUE(NothingStopped());
  }
  ExpectSettingsKept();
}

// Keys typed while a batch run starts and while it waits for its input are
// the shell's: the next command reads them.
TEST_F(TerminalShell, KeysTypedAheadReachTheShell) {
  Shell("mkfifo " + dir_ + "/fifo");
  Type("cat " + dir_ + "/fifo | " + kBinary + " > " + dir_ + "/out; read line; echo \"GOT:$line\"");
  shell_->Text("typed");
  ASSERT_TRUE(shell_->WaitFor(
      [&] { return !Shell("pgrep -P " + shell_->PanePid() + " -x valscope").empty(); }));
  shell_->Text(" ahead");
  shell_->Keys("Enter");
  ASSERT_TRUE(shell_->WaitForText(" ahead")) << "the terminal's own echo";
  Shell("printf '" + std::string("5\\r0\\r") + "' > " + dir_ + "/fifo");
  EXPECT_TRUE(ShellSays("GOT:typed ahead"));
  EXPECT_EQ(FileText(dir_ + "/out"), expected_);
  ExpectSettingsKept();
}

// A thousand runs in a loop leave nothing on the terminal but the shell's
// own lines.
TEST_F(TerminalShell, AThousandRunsLeaveNothing) {
  Shell("ln -s " + kBinary + " " + dir_ + "/v");
  Type("cd " + dir_ + "; clear");
  ASSERT_TRUE(shell_->WaitFor([&] { return shell_->Row(0) == "$"; }));
  const std::string loop =
      "i=0; while [ $i -lt 1000 ]; do ./v < in > out; i=$((i+1)); done; echo LOOP-DONE";
  Type(loop);
  ASSERT_TRUE(ShellSays("LOOP-DONE", std::chrono::seconds(60))) << "a hang, not a slow loop";
  ASSERT_TRUE(shell_->WaitFor([&] { return shell_->Row(3) == "$"; })) << shell_->Row(3);
  const auto rows = shell_->Screen();
  EXPECT_EQ(rows[0] + rows[1], "$ " + loop) << "the command, wrapped at the window's edge";
  EXPECT_EQ(rows[2], "LOOP-DONE");
  for (std::size_t row = 4; row < rows.size(); ++row) EXPECT_EQ(rows[row], "") << row;
  EXPECT_EQ(FileText(dir_ + "/out"), expected_);
  ExpectSettingsKept();
}

// A batch run whose input holds the byte 20 (Ctrl+T, the key line) uses the
// terminal, though it shows nothing there that lasts. Having asked nothing at
// start-up, it takes the terminal as one whose cursor is on its last row, as
// a terminal that does not answer: the shell's text moves up into the
// scrollback, never written over, and the shell's next line comes on a row of
// its own below.
TEST_F(TerminalShell, KeyLineByteKeepsTheShellsText) {
  std::ofstream(dir_ + "/in") << "\x14" << kInput;
  Type("clear; echo BEFORE-RUN; " + Run("out") + "; echo AFTER-RUN");
  ASSERT_TRUE(ShellSays("AFTER-RUN"));
  const std::string history = shell_->History();
  std::vector<std::string> lines;
  for (std::size_t start = 0, nl; (nl = history.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    lines.push_back(history.substr(start, nl - start));
  }
  const auto before = std::find(lines.begin(), lines.end(), "BEFORE-RUN");
  const auto after = std::find(lines.begin(), lines.end(), "AFTER-RUN");
  ASSERT_TRUE(before != lines.end() && after != lines.end()) << history;
  ASSERT_LT(before, after) << history;
  EXPECT_TRUE(std::all_of(before + 1, after, [](const std::string& l) { return l.empty(); }))
      << "only empty rows between the shell's lines: " << history;
  EXPECT_EQ(FileText(dir_ + "/out"), expected_);
  ExpectSettingsKept();
}

// The keyboard at the terminal and the output on /dev/full: the run says so
// and ends with exit code 1, the terminal as it was.
TEST_F(TerminalShell, FailedWriteIsReported) {
  Type(kBinary + " > /dev/full; echo \"STATUS $?\"");
  ASSERT_TRUE(ShellSays("STATUS 1"));
  EXPECT_TRUE(shell_->WaitForText("valscope: write error: No space left on device"));
  ExpectSettingsKept();
  EXPECT_TRUE(shell_->CursorVisible());
}

}  // namespace
}  // namespace valscope::test
