// What the built program asks of the system before a batch run's work, seen
// through strace: a run with both standard handles redirected never reads a
// terminfo entry or the locale (it never draws on the terminal), and the signal set-up
// changes each signal's action once. Skipped where strace is missing or
// cannot trace.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/ConverterSource.h"
#include "tests/support/ProcessRunner.h"

namespace valscope::test {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

// Under the sanitizers their run time sets signal handlers of its own first.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VALSCOPE_TESTS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VALSCOPE_TESTS_SANITIZED 1
#endif
#if defined(VALSCOPE_TESTS_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The program over a file of entries ending with a zero, its output to a
// file, traced for the given system calls; the trace is what strace writes
// to standard error.
RunResult RunTraced(const std::string& calls, const std::string& term) {
  RunRequest request;
  request.input = "255\n-1\n0\n";
  request.inputKind = InputKind::File;
  request.outputKind = OutputKind::File;
  request.arguments = {"-f", "-qq", "-e", "trace=" + calls, VALSCOPE_BINARY};
  request.environment = {"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=" + term, "LANG=C.UTF-8"};
  return RunChild(kStrace, request);
}

// Why the run has no trace to look at, if it has none.
std::string NoTrace(const RunResult& run) {
  if (::access(kStrace, X_OK) != 0) return "strace is not installed";
  if (run.status.code != 0 || run.errors.empty())
    return "strace cannot trace here: " + run.errors.substr(0, 200);
  return {};
}

// Nor the locale's files: only the terminal's keys and glyphs depend on the
// locale.
TEST(BatchStartup, ReadsNoTerminfoEntryNorLocaleForAnyTerminalType) {
  for (const char* term : {"xterm", "xterm-256color", "dumb", "vt100", "no-such-type"}) {
    const RunResult run = RunTraced("openat,open", term);
    if (const std::string why = NoTrace(run); !why.empty()) GTEST_SKIP() << why;
    EXPECT_EQ(run.errors.find("terminfo"), std::string::npos) << term << ":\n" << run.errors;
    EXPECT_EQ(run.errors.find("/locale"), std::string::npos) << term << ":\n" << run.errors;
    EXPECT_EQ(run.output.substr(0, kBannerBytes.size()), kBannerBytes) << term;
  }
}

TEST(BatchStartup, SetsEachSignalsActionOnce) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' run time sets signal actions too";
  const RunResult run = RunTraced("rt_sigaction", "xterm");
  if (const std::string why = NoTrace(run); !why.empty()) GTEST_SKIP() << why;
  // rt_sigaction(SIGHUP, {sa_handler=...}, {...}, 8) = 0: the new action is
  // the second argument; a look alone passes NULL there.
  const std::regex call(R"(rt_sigaction\((SIG[A-Z0-9_+]+), \{)");
  std::map<std::string, int> changes;
  std::istringstream lines(run.errors);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (std::regex_search(line, found, call)) ++changes[found[1]];
  }
  // strace names the real-time signals by their kernel numbers, from 32.
  const std::string firstRealTime = "SIGRT_" + std::to_string(SIGRTMIN - 32);
  const std::string lastRealTime = "SIGRT_" + std::to_string(SIGRTMAX - 32);
  for (const std::string& expected :
       {std::string("SIGHUP"), std::string("SIGINT"), std::string("SIGTERM"),
        std::string("SIGSEGV"), std::string("SIGPIPE"), std::string("SIGTSTP"),
        std::string("SIGCONT"), std::string("SIGWINCH"), firstRealTime, lastRealTime}) {
    EXPECT_EQ(changes[expected], 1) << expected << ":\n" << run.errors;
  }
  // The program itself asks for Ctrl+Break to be ignored (SIGQUIT), once
  // the set-up has caught it.
  EXPECT_EQ(changes["SIGQUIT"], 2) << run.errors;
  changes.erase("SIGQUIT");
  for (const auto& [name, count] : changes) EXPECT_EQ(count, 1) << name;
  // And no look at a signal's action besides the changes.
  EXPECT_EQ(run.errors.find(", NULL, {"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace valscope::test
