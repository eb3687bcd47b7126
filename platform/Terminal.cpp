/*
 * Keeps one terminal descriptor together with the settings read when it was opened. Raw and quiet
 * mode are each built from those saved settings and go through Apply, which marks them as changed.
 * Restore and RestoreFromSignal write the saved ones back only while that mark is set. Read waits
 * with poll before it reads.
 */
#include "platform/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace valscope {

Terminal::Terminal(const char* path) {
  fd_ = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ >= 0 && tcgetattr(fd_, &saved_) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

Terminal::~Terminal() {
  if (fd_ < 0) return;
  Restore();
  close(fd_);
}

void Terminal::Size(std::uint16_t& columns, std::uint16_t& rows) const {
  winsize size{};
  // One zero dimension discards both: a reported 132 x 0 becomes 80 x 25.
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
  const bool reported = size.ws_col != 0 && size.ws_row != 0;
  columns = reported ? size.ws_col : 80;
  rows = reported ? size.ws_row : 25;
}

bool Terminal::Apply(const termios& settings) {
  // The mark is set before the settings change, so a signal handler that runs in between still
  // restores them; a failed attempt leaves it set.
  changed_.store(true);
  while (tcsetattr(fd_, TCSANOW, &settings) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool Terminal::EnterRaw() {
  if (fd_ < 0) return false;
  termios raw = saved_;
  raw.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = Apply(raw);
  return raw_;
}

void Terminal::EnterQuiet() {
  if (fd_ < 0 || raw_) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  Apply(quiet);
}

void Terminal::LeaveQuiet() {
  if (!raw_) Restore();
}

void Terminal::Restore() {
  if (fd_ < 0 || !changed_.load()) return;
  while (tcsetattr(fd_, TCSANOW, &saved_) != 0 && errno == EINTR) {
  }
  // Cleared only after the write, so a signal before this point writes the saved settings again.
  changed_.store(false);
  raw_ = false;
}

void Terminal::RestoreFromSignal() const {
  if (fd_ >= 0 && changed_.load()) tcsetattr(fd_, TCSANOW, &saved_);
}

std::size_t Terminal::Read(std::uint8_t* buffer, std::size_t size, int timeoutMs, bool& hungUp) {
  hungUp = false;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // An interrupted wait resumes with what is left: of 100 ms, 40 ms spent leaves 60. Past the
    // deadline the wait is 0, which still polls once.
    const int wait = timeoutMs < 0 ? -1 : static_cast<int>(std::max<long long>(0, left.count()));
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    const ssize_t n = read(fd_, buffer, size);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    hungUp = true;  // end of file or an error: the terminal is gone
    return 0;
  }
}

void Terminal::DiscardInput() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

}  // namespace valscope
