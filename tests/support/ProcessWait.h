// What a running process waits for, read from /proc: a test that acts on a
// program once it has nothing left to do looks here rather than waiting a
// moment.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace valscope::test {

// Whether the process sleeps in poll(2) with no time limit: it waits for
// input (a key, its standard input) and has nothing else to do until that
// comes, unlike a wait for a terminal's answer, which has a deadline. Where
// the system call's numbers are not known here, any sleep in poll counts.
inline bool WaitsWithoutDeadline(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
#if defined(__x86_64__) || defined(__aarch64__)
  // The call's number and its first three arguments; "running" when the
  // process is in none.
  std::ifstream syscall(proc + "/syscall");
  long number = -1;
  std::string fds;
  std::string count;
  std::string timeout;
  syscall >> number >> fds >> count >> timeout;
  if (!syscall) return false;
  const unsigned long long limit = std::stoull(timeout, nullptr, 16);
#if defined(__x86_64__)
  constexpr long kPoll = 7;
  constexpr long kPpoll = 271;
  // poll's timeout is an int, -1 for none; ppoll's a pointer, null for none.
  if (number == kPoll) return (limit & 0xFFFFFFFFULL) == 0xFFFFFFFFULL;
  return number == kPpoll && limit == 0;
#else
  constexpr long kPpoll = 73;
  return number == kPpoll && limit == 0;
#endif
#else
  std::ifstream wchan(proc + "/wchan");
  std::string where;
  wchan >> where;
  return where.find("poll") != std::string::npos;
#endif
}

}  // namespace valscope::test
