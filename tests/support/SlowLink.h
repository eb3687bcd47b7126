// A slow link between a terminal's window and the program, as a remote
// login over a long network path has it: the run goes on a pseudo-terminal
// of the link's own, and what the window sends (keys, the terminal's
// answers, the window's new size) reaches the run a fixed time later, in the
// order it was sent; what the run writes reaches the window at once. The
// window runs the link's terminal end: in raw mode, it passes what it gets
// into one named pipe and shows what comes out of another.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "tests/support/ProcessRunner.h"
#include "tests/support/PtySession.h"
#include "tests/support/Tmux.h"

namespace valscope::test {

class SlowLink {
 public:
  explicit SlowLink(std::chrono::milliseconds delay) : delay_(delay) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dirTemplate =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/valscope-link-XXXXXX";
    if (::mkdtemp(dirTemplate.data()) == nullptr) return;
    dir_ = dirTemplate;
    if (::mkfifo(ToWindow().c_str(), 0600) != 0 || ::mkfifo(FromWindow().c_str(), 0600) != 0)
      return;
    // Both pipes held open for reading and writing: the link never meets a
    // pipe without its other end, whether the window's end is up yet or gone.
    toWindow_ = Fd(::open(ToWindow().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    fromWindow_ = Fd(::open(FromWindow().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    master_ = Fd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_.IsOpen() || ::grantpt(master_.get()) != 0 || ::unlockpt(master_.get()) != 0)
      return;
    slave_ = Fd(::open(::ptsname(master_.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
    SetNonBlocking(master_.get());
  }
  ~SlowLink() {
    if (relay_.joinable()) {
      relay_.request_stop();
      relay_.join();
    }
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!dir_.empty()) {
      ::unlink(ToWindow().c_str());
      ::unlink(FromWindow().c_str());
      ::rmdir(dir_.c_str());
    }
  }
  SlowLink(const SlowLink&) = delete;
  SlowLink& operator=(const SlowLink&) = delete;

  // The command of the window: its end of the link.
  std::string TerminalEnd() const {
    return "stty raw -echo; cat " + Quote(ToWindow()) + " & exec cat > " + Quote(FromWindow());
  }

  // Once, when the window's end is up (its terminal in raw mode; the device as
  // tmux names it), the run's terminal takes the window's size and the
  // command starts on it under sh, with it as its controlling terminal.
  bool Start(const std::string& command, const std::string& windowDevice) {
    if (pid_ > 0 || !toWindow_.IsOpen() || !fromWindow_.IsOpen() || !slave_.IsOpen()) return false;
    window_ = Fd(::open(windowDevice.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    const bool raw = PollUntil([&] {
      termios settings{};
      return ::tcgetattr(window_.get(), &settings) == 0 && (settings.c_lflag & ICANON) == 0 &&
             (settings.c_lflag & ECHO) == 0;
    });
    const std::optional<winsize> size = WindowSize();
    if (!raw || !size) return false;
    ::ioctl(master_.get(), TIOCSWINSZ, &*size);
    ChildSetup setup{"/bin/sh",
                     {"-c", command},
                     TerminalEnvironment(""),
                     {{0, slave_.get()}, {1, slave_.get()}, {2, slave_.get()}}};
    setup.controllingTerminal = slave_.get();
    pid_ = Spawn(setup);
    if (pid_ <= 0) return false;
    relay_ = std::jthread([this, seen = *size](const std::stop_token& stop) { Relay(stop, seen); });
    return true;
  }

  // The size that the run's terminal has now, "columns x rows" as tmux
  // writes a size: what the run has been told.
  std::string RunSize() const {
    winsize size{};
    if (::ioctl(master_.get(), TIOCGWINSZ, &size) != 0) return "";
    return std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row);
  }

 private:
  // Bytes from the window, or its new size, and when they reach the run.
  struct InFlight {
    Clock::time_point due;
    std::string bytes;
    std::optional<winsize> size;
  };

  std::string ToWindow() const { return dir_ + "/to-window"; }
  std::string FromWindow() const { return dir_ + "/from-window"; }

  std::optional<winsize> WindowSize() const {
    winsize size{};
    if (::ioctl(window_.get(), TIOCGWINSZ, &size) != 0) return std::nullopt;
    return size;
  }

  // Writes what the descriptor takes now; the rest stays for the next round.
  static void WriteSome(int fd, std::string& bytes) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) bytes.erase(0, static_cast<std::size_t>(n));
  }

  void Relay(const std::stop_token& stop, winsize seen) {
    constexpr int kRoundMs = 5;
    std::deque<InFlight> inFlight;
    std::string toWindow;
    std::array<char, 4096> chunk;
    bool runGone = false;
    while (!stop.stop_requested()) {
      int waitMs = kRoundMs;
      if (!inFlight.empty()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(inFlight.front().due - Clock::now());
        waitMs = static_cast<int>(std::clamp<long long>(left.count(), 0, kRoundMs));
      }
      pollfd fds[2] = {{fromWindow_.get(), POLLIN, 0}, {master_.get(), POLLIN, 0}};
      ::poll(fds, runGone ? 1 : 2, waitMs);
      if ((fds[0].revents & POLLIN) != 0) {
        const ssize_t n = ::read(fromWindow_.get(), chunk.data(), chunk.size());
        if (n > 0)
          inFlight.push_back(
              {Clock::now() + delay_, std::string(chunk.data(), static_cast<std::size_t>(n)), {}});
      }
      if (!runGone && (fds[1].revents & POLLIN) != 0) {
        const ssize_t n = ::read(master_.get(), chunk.data(), chunk.size());
        if (n > 0) toWindow.append(chunk.data(), static_cast<std::size_t>(n));
      } else if ((fds[1].revents & (POLLHUP | POLLERR)) != 0) {
        runGone = true;
      }
      if (!toWindow.empty()) WriteSome(toWindow_.get(), toWindow);
      // The window's new size travels the link as its bytes do.
      if (const std::optional<winsize> now = WindowSize();
          now && (now->ws_col != seen.ws_col || now->ws_row != seen.ws_row)) {
        seen = *now;
        inFlight.push_back({Clock::now() + delay_, "", seen});
      }
      while (!inFlight.empty() && inFlight.front().due <= Clock::now()) {
        InFlight& next = inFlight.front();
        if (next.size) {
          ::ioctl(master_.get(), TIOCSWINSZ, &*next.size);
          next.size.reset();
        }
        WriteSome(master_.get(), next.bytes);
        if (!next.bytes.empty()) break;  // the run's terminal is full: the rest next round
        inFlight.pop_front();
      }
    }
  }

  std::chrono::milliseconds delay_;
  std::string dir_;
  Fd toWindow_;
  Fd fromWindow_;
  Fd master_;
  Fd slave_;
  Fd window_;
  pid_t pid_ = -1;
  std::jthread relay_;  // last: it stops before the descriptors it uses close
};

}  // namespace valscope::test
