// Runs the built program on a pseudo-terminal that the test holds. The test
// plays the terminal: it answers the program's questions after a chosen
// delay, types keys, and collects every byte that the program sends to the
// terminal until the program ends. The child gets the terminal as its
// controlling terminal (or none, to compare with a run without one) and as
// whichever standard handles the case wants.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ProcessRunner.h"

namespace valscope::test {

inline const std::string kProgram = VALSCOPE_BINARY;

// The questions the program asks a terminal, and typical answers.
inline const std::string kCursorQuestion = "\x1b[6n";
inline const std::string kKeyboardQuestion =
    "\x1b"
    "7\x1b[?u\x1b[c\x1b"
    "8";
inline const std::string kOffersEnhancement = "\x1b[?0u\x1b[?62;22c";
inline const std::string kNoEnhancement = "\x1b[?62;22c";
// The terminal's answer to the cursor question: its cursor's row and column,
// counted from 1.
inline std::string CursorReport(int row, int column = 1) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
}

// The environment of a child on the terminal: TERM as given (none when
// empty) and a UTF-8 locale.
inline std::vector<std::string> TerminalEnvironment(const std::string& term) {
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=/tmp", "LC_ALL=C.UTF-8"};
  if (!term.empty()) env.push_back("TERM=" + term);
  return env;
}

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class PtySession {
 public:
  // Each time the question appears in what the program sends, the answer is
  // typed back after the delay.
  struct Answer {
    std::string question;
    std::string answer;
    std::chrono::milliseconds delay{0};
  };

  PtySession(int columns, int rows) {
    master_ = Fd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_.IsOpen() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0) {
      master_.Close();
      return;
    }
    slave_ = Fd(::open(::ptsname(master_.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    SetNonBlocking(master_.get());
    SetSize(columns, rows);
  }
  ~PtySession() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool IsOpen() const { return master_.IsOpen() && slave_.IsOpen(); }
  // The test's own descriptor of the terminal: for the child's standard
  // handles, and to look at the terminal's settings and its typed input.
  int Slave() const { return slave_.get(); }
  termios Settings() const {
    termios now{};
    ::tcgetattr(slave_.get(), &now);
    return now;
  }
  // A new window size; the kernel tells the foreground process with SIGWINCH.
  void SetSize(int columns, int rows) {
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                       0};
    ::ioctl(master_.get(), TIOCSWINSZ, &size);
  }
  void AnswerWith(Answer answer) { answers_.emplace_back(std::move(answer), 0); }
  // The terminal goes away, as when its window is closed: the master side
  // is closed, which hangs up the terminal for the program.
  void HangUp() { master_.Close(); }

  // Starts the program; the setup's descriptors may name Slave(). With
  // controlling, the terminal becomes its controlling terminal.
  bool Start(ChildSetup setup, bool controlling = true) {
    setup.controllingTerminal = controlling ? slave_.get() : -1;
    deadline_ = Clock::now() + kChildTimeLimit;
    pid_ = Spawn(setup);
    return pid_ > 0;
  }
  pid_t Pid() const { return pid_; }

  void Type(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(master_.get(), bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    }
  }

  // Reads what the program sends (or, before it starts, what the terminal
  // echoes), answering its questions on the way, until the condition holds
  // for everything read so far. False when the program ended first or the
  // time limit passed.
  bool WaitFor(const std::function<bool(const std::string&)>& condition) {
    while (!condition(output_)) {
      if (ended_ || Clock::now() >= deadline_) return false;
      Pump(5);
      if (pid_ > 0) ReapIfEnded();
    }
    return true;
  }
  bool WaitForText(const std::string& text) {
    return WaitFor([&](const std::string& out) { return out.find(text) != std::string::npos; });
  }
  // Until every answer due so far has been typed.
  bool WaitForAnswers() {
    return WaitFor([&](const std::string&) {
      for (const Pending& p : pending_) {
        if (!p.sent) return false;
      }
      return !pending_.empty();
    });
  }

  // Waits for the program's end, reading the while, and takes what it sent
  // last. A program that does not end in time is killed.
  ExitStatus Finish() {
    while (!ended_ && Clock::now() < deadline_) {
      Pump(5);
      ReapIfEnded();
    }
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw_, 0);
      ended_ = true;
      status_.timedOut = true;
    }
    while (Pump(20)) {
    }
    return status_;
  }

  // The same, for a program that waits for a key which it takes only after
  // a moment (the key prompt empties the keyboard first): the key is typed
  // again every tenth of a second until the program has ended.
  ExitStatus FinishPressing(const std::string& key) {
    Clock::time_point next = Clock::now();
    while (!ended_ && Clock::now() < deadline_) {
      if (Clock::now() >= next) {
        Type(key);
        next = Clock::now() + std::chrono::milliseconds(100);
      }
      Pump(5);
      ReapIfEnded();
    }
    return Finish();
  }

  // The program sleeps in poll(2), as it does while it waits for a key, and
  // not between a write and what follows it.
  bool WaitsInPoll() const {
    const std::string proc = "/proc/" + std::to_string(pid_);
    std::ifstream stat(proc + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;
    std::ifstream wchan(proc + "/wchan");
    std::string where;
    wchan >> where;
    return state == "S" && where.find("poll") != std::string::npos;
  }
  bool WaitForKeyWait() {
    return WaitFor([&](const std::string&) { return WaitsInPoll(); });
  }

  // Everything the program has sent to the terminal so far.
  const std::string& Output() const { return output_; }
  // What has been typed at the terminal and not read by anyone (whole lines
  // while the terminal is in its line mode).
  std::string TypedAndUnread() const {
    std::string bytes;
    pollfd p{slave_.get(), POLLIN, 0};
    char chunk[256];
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = ::read(slave_.get(), chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }

  // One round of the terminal's work without looking at the child (which a
  // test may be tracing): what has come in, then the answers that are due.
  // True when bytes came.
  bool Serve(int waitMs) { return Pump(waitMs); }

 private:
  struct Pending {
    Clock::time_point at;
    std::string bytes;
    bool sent = false;
  };

  bool Pump(int waitMs) {
    for (const Pending& p : pending_) {
      if (!p.sent) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(p.at - Clock::now()).count();
        waitMs = static_cast<int>(std::clamp<long long>(left, 0, waitMs));
      }
    }
    pollfd p{master_.get(), POLLIN, 0};
    bool came = false;
    if (::poll(&p, 1, waitMs) > 0 && (p.revents & POLLIN) != 0) {
      char chunk[4096];
      for (ssize_t n; (n = ::read(master_.get(), chunk, sizeof chunk)) > 0;) {
        output_.append(chunk, static_cast<std::size_t>(n));
        came = true;
      }
    }
    for (auto& [answer, seen] : answers_) {
      for (std::size_t at; (at = output_.find(answer.question, seen)) != std::string::npos;) {
        seen = at + answer.question.size();
        pending_.push_back({Clock::now() + answer.delay, answer.answer});
      }
    }
    for (Pending& due : pending_) {
      if (!due.sent && Clock::now() >= due.at) {
        Type(due.bytes);
        due.sent = true;
      }
    }
    return came;
  }
  void ReapIfEnded() {
    if (ended_ || ::waitpid(pid_, &raw_, WNOHANG) != pid_) return;
    ended_ = true;
    if (WIFEXITED(raw_)) status_.code = WEXITSTATUS(raw_);
    if (WIFSIGNALED(raw_)) status_.signal = WTERMSIG(raw_);
  }

  Fd master_;
  Fd slave_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int raw_ = 0;
  ExitStatus status_;
  Clock::time_point deadline_ = Clock::now() + kChildTimeLimit;
  std::string output_;
  std::vector<std::pair<Answer, std::size_t>> answers_;  // with how far it was looked for
  std::vector<Pending> pending_;
};

// The program with the terminal as its standard input, output and error.
inline ChildSetup OnTheTerminal(const PtySession& pty, const std::string& term) {
  return ChildSetup{kProgram,
                    {},
                    TerminalEnvironment(term),
                    {{0, pty.Slave()}, {1, pty.Slave()}, {2, pty.Slave()}}};
}

}  // namespace valscope::test
