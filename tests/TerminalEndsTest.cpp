// The built program on a pseudo-terminal, ended by a signal or by a failed
// write: the terminal is given back each time (its settings, the keyboard
// protocol popped, the whole window as scroll region, the key line blank and
// the cursor visible in its own shape), and the process ends as the signal
// or the failure says.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "tests/support/AnsweringPty.h"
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
  AnsweringPty pty;
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  ChildSetup setup = OnTheTerminal(pty, "xterm-256color");
  if (c.startedIgnored) {
    setup.ignoredSignals = {c.signal};
    // A sanitized build's run time would take these over before the program
    // starts, and the program would find them caught, not ignored.
    setup.environment.emplace_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0");
  }
  ASSERT_TRUE(pty.Start(setup));
  ASSERT_TRUE(pty.WaitForText("Value ")) << Printable(pty.Output());
  pty.Type(kIns + "12\x14");
  ASSERT_TRUE(pty.WaitFor([](const std::string& out) {
    return WithoutSequences(out).find(kKeyLine) != std::string::npos && out.ends_with(" q");
  })) << Printable(pty.Output());
  ASSERT_TRUE(pty.WaitForKeyWait());
  const std::size_t mark = pty.Output().size();
  ASSERT_EQ(::kill(pty.Pid(), c.signal), 0);
  if (c.ends) {
    const ExitStatus status = pty.Finish();
    EXPECT_EQ(status.signal, c.signal) << "exit code " << status.code;
    const std::string ending = pty.Output().substr(mark);
    // The key line blanked (the cursor from the entry's row to the start of
    // the key line's row below it), the cursor left there with the insert
    // cursor's style reset by the entry (Se), the protocol popped last.
    EXPECT_TRUE(ending.starts_with("\r\n\x1b[K\x1b[K")) << Printable(ending);
    EXPECT_NE(ending.find("\x1b[?12l\x1b[?25h\x1b[2 q"), std::string::npos) << Printable(ending);
    EXPECT_EQ(ending.find("\x1b[0 q"), std::string::npos) << Printable(ending);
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
// and as it comes to a process started with it ignored: sent by another
// process, as here, that stays ignored, the signals of a crash too (a crash
// of the program itself ends it all the same: LinuxTerminalTest). Interrupt
// and quit are keys, never signals, for this program.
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
    cases.push_back({std::string(name) + "StartedIgnored", number, true, false});
  }
  cases.push_back({"INT", SIGINT, false, false});
  cases.push_back({"QUIT", SIGQUIT, false, false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, ::testing::ValuesIn(SignalCases()),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                           return param.param.name;
                         });

#if defined(__x86_64__)
// Whether the child's descriptor is a terminal device (its pty or /dev/tty).
bool IsTerminal(pid_t pid, long fd) {
  char link[256] = {};
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
  return n > 0 && (std::string(link).starts_with("/dev/pts/") || std::string(link) == "/dev/tty");
}

// Lets the traced child run from its stop at exec, the terminal served the
// while, until it comes back from a write(2) to the terminal that began once
// `armed` held; there it stays stopped. `armed` is also asked while the
// terminal is served, since the bytes of a write may reach the master side
// only then. False when it ends or the time passes first.
bool RunToTerminalWrite(PtySession& pty, pid_t pid, const std::function<bool()>& armed) {
  const Clock::time_point deadline = Clock::now() + kChildTimeLimit;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return false;
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
  // ptrace takes its data argument, here a number, as a pointer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
    return false;
  }
  long passOn = 0;
  bool armedAtEntry = false;
  while (Clock::now() < deadline) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the signal to pass on, as ptrace takes it
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(passOn)) != 0) return false;
    passOn = 0;
    for (int got = 0; (got = ::waitpid(pid, &status, WNOHANG)) == 0;) {
      if (Clock::now() >= deadline) return false;
      pty.Serve(1);
      // What the terminal got may be read only now, after the write's stop.
      (void)armed();
    }
    if (!WIFSTOPPED(status)) return false;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      passOn = WSTOPSIG(status);  // a signal on its way to the child
      continue;
    }
    user_regs_struct regs{};
    if (::ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
    const bool returning = static_cast<long>(regs.rax) != -ENOSYS;
    if (regs.orig_rax != SYS_write) continue;
    // Only a write that started once `armed` held counts.
    if (!returning) {
      armedAtEntry = armed();
    } else if (armedAtEntry && static_cast<long>(regs.rax) > 0 &&
               IsTerminal(pid, static_cast<long>(regs.rdi))) {
      return true;
    }
  }
  return false;
}

// A signal that comes the moment a write to the terminal has returned, before
// the program has noted it as written: what that write sent is not sent again.
TEST(TerminalSignalAfterAWrite, SendsNothingTwice) {
  AnsweringPty pty(QuestionAnswers{kNoEnhancement});
  ASSERT_TRUE(pty.IsOpen());
  ChildSetup setup = OnTheTerminal(pty, "xterm-256color");
  setup.traced = true;
  ASSERT_TRUE(pty.Start(setup));
  const std::string converted = " 1      0 K : 1      0 M : 1     1";
  bool typed = false;
  ASSERT_TRUE(RunToTerminalWrite(pty, pty.Pid(), [&] {
    if (!typed && pty.Output().find("Value ") != std::string::npos) {
      pty.Type("1\r");
      typed = true;
      return false;  // the write that comes next is the conversion's
    }
    return typed;
  })) << Printable(pty.Output());
  ASSERT_EQ(::kill(pty.Pid(), SIGTERM), 0);
  ASSERT_EQ(::ptrace(PTRACE_DETACH, pty.Pid(), nullptr, nullptr), 0);
  const ExitStatus status = pty.Finish();
  EXPECT_EQ(status.signal, SIGTERM);
  const std::string& out = pty.Output();
  const std::size_t first = out.find(converted);
  ASSERT_NE(first, std::string::npos) << Printable(out);
  EXPECT_EQ(out.find(converted, first + 1), std::string::npos)
      << "the conversion line sent twice: " << Printable(out);
}
#endif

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
  AnsweringPty pty;
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  const Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  Pipe errors = MakePipe();
  ChildSetup setup{kProgram,
                   {},
                   TerminalEnvironment("xterm-256color"),
                   {{0, pty.Slave()}, {2, errors.write.get()}}};
  if (c.outputOpen) setup.descriptors.emplace_back(1, full.get());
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

// The terminal goes away (its window closed) while the program waits for a
// key. A hang-up ends it by SIGHUP, as it ends every program at that
// terminal; started with SIGHUP ignored (nohup, trap '' HUP), it stays
// ignored: the run ends as a failed read, exit code 1 and one line on
// standard error, and what standard output collected is written.
struct HangUpCase {
  const char* name;
  bool hangUpIgnored;
  bool outputToPipe;  // standard output a pipe, else the terminal
  bool atStart;       // while the program waits for its first answer, else at the prompt
};

void PrintTo(const HangUpCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalHangUp : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(TerminalHangUp, EndsTheRunByItsSignalOrAsAFailedRead) {
  const HangUpCase& c = GetParam();
  AnsweringPty pty(c.atStart ? kNoAnswers : QuestionAnswers{});
  ASSERT_TRUE(pty.IsOpen());
  Pipe output = MakePipe();
  Pipe errors = MakePipe();
  ChildSetup setup{kProgram,
                   {},
                   TerminalEnvironment("xterm-256color"),
                   {{0, pty.Slave()},
                    {1, c.outputToPipe ? output.write.get() : pty.Slave()},
                    {2, errors.write.get()}}};
  if (c.hangUpIgnored) setup.ignoredSignals = {SIGHUP};
  ASSERT_TRUE(pty.Start(setup));
  output.write.Close();
  errors.write.Close();
  if (c.atStart) {
    ASSERT_TRUE(pty.WaitForText(kCursorQuestion)) << Printable(pty.Output());
  } else {
    ASSERT_TRUE(pty.WaitForText(c.outputToPipe ? "\x1b[?u" : "Value ")) << Printable(pty.Output());
    ASSERT_TRUE(pty.WaitForKeyWait());
    pty.Type("12");
    ASSERT_TRUE(pty.WaitFor([](const std::string& out) { return out.ends_with("12"); }))
        << Printable(pty.Output());
    ASSERT_TRUE(pty.WaitForKeyWait());
  }
  pty.HangUp();
  const ExitStatus status = pty.Finish();
  EXPECT_FALSE(status.timedOut);
  if (c.hangUpIgnored) {
    EXPECT_EQ(status.signal, 0) << "not ended by the ignored SIGHUP";
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(ReadRest(errors.read.get()), "valscope: terminal hung up\n");
  } else {
    EXPECT_EQ(status.signal, SIGHUP) << "exit code " << status.code;
    EXPECT_EQ(ReadRest(errors.read.get()), "");
  }
  if (c.outputToPipe) {
    EXPECT_TRUE(ReadRest(output.read.get()).ends_with("will end\r\nValue "));
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, TerminalHangUp,
                         ::testing::Values(HangUpCase{"HangUp", false, false, false},
                                           HangUpCase{"HangUpIgnored", true, false, false},
                                           HangUpCase{"HangUpIgnoredOutputToPipe", true, true,
                                                      false},
                                           HangUpCase{"HangUpIgnoredAtStart", true, false, true}),
                         [](const ::testing::TestParamInfo<HangUpCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace valscope::test
