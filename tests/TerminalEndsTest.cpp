// The built program on a pseudo-terminal, ended by a signal or by a failed
// write: the terminal is given back each time (its settings, the keyboard
// protocol popped, the whole window as scroll region, the key line blank and
// the cursor visible in its own shape), and the process ends as the signal
// or the failure says.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/PtySession.h"
#include "tests/support/TerminalBytes.h"

namespace valscope::test {
namespace {

const std::string kIns = "\x1b[2~";
const std::string kKeyLine = "1       2       3       4       5";
const std::string kConverted125 = " 125      0 K : 125      0 M : 125     7D";

struct SignalCase {
  std::string name;
  int signal;
  bool startedIgnored;  // the process is started with the signal ignored
  bool ends;            // the signal ends the process (else it is ignored)
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalSignal : public ::testing::TestWithParam<SignalCase> {};

// The program waits at the prompt with "12" typed in insert mode and the key
// line shown, on a terminal that has the keyboard protocol pushed and a
// scroll region set; then the signal comes.
TEST_P(TerminalSignal, EndsByItGivingTheTerminalBackOrIsIgnored) {
  const SignalCase& c = GetParam();
  PtySession pty(80, 25);
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  pty.AnswerWith({kCursorQuestion, CursorReport(25)});
  pty.AnswerWith({kKeyboardQuestion, kOffersEnhancement});
  ChildSetup setup = OnTheTerminal(pty, "xterm-256color");
  if (c.startedIgnored) setup.ignoredSignals = {c.signal};
  ASSERT_TRUE(pty.Start(setup));
  ASSERT_TRUE(pty.WaitForText("Value ")) << Printable(pty.Output());
  pty.Type(kIns + "12\x14");
  ASSERT_TRUE(pty.WaitFor([](const std::string& out) {
    return WithoutSequences(out).find(kKeyLine) != std::string::npos && out.ends_with(" q");
  })) << Printable(pty.Output());
  const std::size_t mark = pty.Output().size();
  ASSERT_EQ(::kill(pty.Pid(), c.signal), 0);
  if (c.ends) {
    const ExitStatus status = pty.Finish();
    EXPECT_EQ(status.signal, c.signal) << "exit code " << status.code;
    const std::string ending = pty.Output().substr(mark);
    // The key line blanked, the whole window as region, the cursor on the
    // blank key line's row in its own shape, the protocol popped last.
    EXPECT_NE(ending.find("\x1b[25;1H\x1b[K"), std::string::npos) << Printable(ending);
    EXPECT_NE(ending.find("\x1b[1;25r"), std::string::npos) << Printable(ending);
    EXPECT_NE(ending.find("\x1b[?12l\x1b[?25h\x1b[0 q"), std::string::npos) << Printable(ending);
    EXPECT_TRUE(ending.ends_with("\x1b[<u")) << Printable(ending);
  } else {
    pty.Type("5\r");
    EXPECT_TRUE(pty.WaitForText(kConverted125)) << "typing goes on: " << Printable(pty.Output());
    pty.Type("0\r");
    const ExitStatus status = pty.Finish();
    EXPECT_EQ(status.signal, 0);
    EXPECT_EQ(status.code, 0);
  }
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

// Every catchable signal whose default action ends a process, as it comes
// and as it comes to a process started with it ignored: that stays ignored,
// except for the signals of a crash. Interrupt and quit are keys, never
// signals, for this program.
std::vector<SignalCase> SignalCases() {
  const std::pair<const char*, int> ending[] = {
      {"TERM", SIGTERM},        {"HUP", SIGHUP},     {"USR1", SIGUSR1},
      {"USR2", SIGUSR2},        {"ALRM", SIGALRM},   {"VTALRM", SIGVTALRM},
      {"PROF", SIGPROF},        {"XCPU", SIGXCPU},   {"XFSZ", SIGXFSZ},
      {"SYS", SIGSYS},          {"TRAP", SIGTRAP},   {"PWR", SIGPWR},
      {"STKFLT", SIGSTKFLT},    {"RTMIN", SIGRTMIN}, {"RTMIN1", SIGRTMIN + 1},
      {"RTMAX1", SIGRTMAX - 1}, {"RTMAX", SIGRTMAX},
  };
  const std::pair<const char*, int> crash[] = {
      {"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"FPE", SIGFPE}, {"ILL", SIGILL}, {"ABRT", SIGABRT}};
  std::vector<SignalCase> cases;
  for (const auto& [name, number] : ending) {
    cases.push_back({name, number, false, true});
    cases.push_back({std::string(name) + "StartedIgnored", number, true, false});
  }
  for (const auto& [name, number] : crash) {
    cases.push_back({name, number, false, true});
    cases.push_back({std::string(name) + "StartedIgnored", number, true, true});
  }
  cases.push_back({"INT", SIGINT, false, false});
  cases.push_back({"QUIT", SIGQUIT, false, false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, ::testing::ValuesIn(SignalCases()),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                           return param.param.name;
                         });

// Standard input the terminal, standard output a handle that cannot be
// written: the run says so on standard error, gives the terminal back and
// ends with exit code 1.
struct WriteCase {
  const char* name;
  bool outputOpen;  // /dev/full, else no handle 1 at all
  std::string error;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalWriteError : public ::testing::TestWithParam<WriteCase> {};

TEST_P(TerminalWriteError, IsReportedAndTheTerminalGivenBack) {
  const WriteCase& c = GetParam();
  PtySession pty(80, 25);
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  pty.AnswerWith({kCursorQuestion, CursorReport(25)});
  pty.AnswerWith({kKeyboardQuestion, kOffersEnhancement});
  const Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  Pipe errors = MakePipe();
  ChildSetup setup{kProgram,
                   {},
                   TerminalEnvironment("xterm-256color"),
                   {{0, pty.Slave()}, {2, errors.write.get()}}};
  if (c.outputOpen) setup.descriptors.push_back({1, full.get()});
  ASSERT_TRUE(pty.Start(setup));
  errors.write.Close();
  const ExitStatus status = pty.Finish();
  EXPECT_EQ(status.signal, 0);
  EXPECT_EQ(status.code, 1);
  EXPECT_EQ(ReadRest(errors.read.get()), "valscope: write error: " + c.error + "\n");
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  const std::size_t pushed = pty.Output().find("\x1b[>1u");
  if (pushed != std::string::npos) {
    EXPECT_NE(pty.Output().find("\x1b[<u", pushed), std::string::npos) << Printable(pty.Output());
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, TerminalWriteError,
                         ::testing::Values(WriteCase{"DevFull", true, "No space left on device"},
                                           WriteCase{"Closed", false, "Bad file descriptor"}),
                         [](const ::testing::TestParamInfo<WriteCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace valscope::test
