#include "platform/terminal/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace valscope {
namespace {

// The progressive keyboard enhancement: push "disambiguate escape codes" on
// the terminal's stack of keyboard modes, and pop it again.
constexpr std::string_view kPushEnhancement = "\x1b[>1u";
constexpr std::string_view kPopEnhancement = "\x1b[<u";

// Moves a descriptor of this class above 0, 1 and 2: when a standard handle
// was closed at the start, the terminal or its wake pipe must not take its
// number and receive what the program reads or writes through that handle.
int AboveStandardHandles(int fd) {
  if (fd < 0 || fd > 2) return fd;
  // F_DUPFD_CLOEXEC picks the lowest free number from 3 up and keeps close-on-exec set. If it
  // fails, the result is -1, which callers treat as not open.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

}  // namespace

Terminal::Terminal(const char* path) {
  fd_ = AboveStandardHandles(open(path, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (fd_ < 0) return;
  if (tcgetattr(fd_, &found_) != 0) {
    close(fd_);
    fd_ = -1;
    return;
  }
  raw_ = found_;
  raw_.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  // A line feed is one byte on the wire.
  raw_.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  // Typed keys come in while the start-up questions wait for their answers:
  // they are read as raw mode reads them.
  quiet_ = raw_;
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0) {
    for (int& end : wake_) end = AboveStandardHandles(end);
  } else {
    wake_[0] = wake_[1] = -1;
  }
}

Terminal::~Terminal() {
  // The wake pipe is created only after the terminal has opened, so with fd_ at -1 there is
  // nothing else to close.
  if (fd_ < 0) return;
  Restore();
  close(fd_);
  for (int fd : wake_) {
    if (fd >= 0) close(fd);
  }
}

void Terminal::Size(std::uint16_t& columns, std::uint16_t& rows) const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0) size = winsize{};
  // One zero discards both numbers: a report of 132 columns and 0 rows gives 80 x 25.
  const bool reported = size.ws_col != 0 && size.ws_row != 0;
  columns = reported ? size.ws_col : 80;
  rows = reported ? size.ws_row : 25;
}

const termios& Terminal::SettingsOf(Mode mode) const {
  return mode == Mode::Raw ? raw_ : mode == Mode::Quiet ? quiet_ : found_;
}

bool Terminal::Apply(Mode mode) {
  const bool taking = mode_.load() == Mode::Found && mode != Mode::Found;
  changed_.store(true);
  while (tcsetattr(fd_, TCSANOW, &SettingsOf(mode)) != 0) {
    if (errno != EINTR) return false;
  }
  mode_.store(mode);
  if (taking) CountTypeahead();
  return true;
}

void Terminal::CountTypeahead() {
  typedAhead_ = 0;
  if ((found_.c_iflag & ICRNL) == 0 || (found_.c_iflag & IGNCR) != 0) return;
  // Counted at once after the change: in canonical mode the count would
  // leave out a line not yet ended, and every byte queued now went through
  // the found settings.
  int queued = 0;
  if (ioctl(fd_, FIONREAD, &queued) == 0 && queued > 0)
    typedAhead_ = static_cast<std::size_t>(queued);
}

void Terminal::RestoreTypedEnters(std::span<std::uint8_t> bytes) {
  const std::size_t early = std::min(bytes.size(), typedAhead_);
  for (std::uint8_t& byte : bytes.first(early)) {
    if (byte == '\n') byte = '\r';
  }
  typedAhead_ -= early;
}

void Terminal::WriteSequence(std::string_view sequence) const {
  while (!sequence.empty()) {
    const ssize_t n = write(fd_, sequence.data(), sequence.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The descriptor does not block, so a full output queue is waited out here, without a time
      // limit, and the rest of the sequence follows.
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n <= 0) return;
    sequence.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Terminal::KeepLineEnds() {
  const tcflag_t found = found_.c_oflag & static_cast<tcflag_t>(ONLCR);
  raw_.c_oflag |= found;
  quiet_.c_oflag |= found;
}

bool Terminal::EnterRaw() {
  if (fd_ < 0) return false;
  return Apply(Mode::Raw);
}

void Terminal::EnterQuiet() {
  // Raw mode already has no echo or line editing, and going to quiet from it would bring signal
  // keys and CR mapping back.
  if (fd_ < 0 || mode_.load() == Mode::Raw) return;
  Apply(Mode::Quiet);
}

void Terminal::Restore() {
  if (fd_ < 0) return;
  if (enhanced_.exchange(false)) WriteSequence(kPopEnhancement);
  if (!changed_.load()) return;
  typedAhead_ = 0;  // what is typed from now on is the found settings' again
  while (tcsetattr(fd_, TCSANOW, &found_) != 0 && errno == EINTR) {
  }
  changed_.store(false);
  mode_.store(Mode::Found);
}

void Terminal::RestoreFromSignal() const {
  if (fd_ < 0) return;
  if (enhanced_.load()) WriteSequence(kPopEnhancement);
  if (changed_.load()) tcsetattr(fd_, TCSANOW, &found_);
}

void Terminal::PushKeyboardEnhancement() {
  if (fd_ < 0 || enhanced_.load()) return;
  WriteSequence(kPushEnhancement);
  enhanced_.store(true);
}

void Terminal::Suspend() {
  if (fd_ < 0 || suspended_.exchange(true)) return;
  if (enhanced_.load()) WriteSequence(kPopEnhancement);
  if (changed_.load()) {
    while (tcsetattr(fd_, TCSANOW, &found_) != 0 && errno == EINTR) {
    }
  }
}

void Terminal::Resume() {
  if (fd_ < 0) return;
  const Mode mode = mode_.load();
  if (changed_.load() && mode != Mode::Found) Apply(mode);
  if (suspended_.exchange(false) && enhanced_.load()) WriteSequence(kPushEnhancement);
}

void Terminal::NoteStop() {
  stop_.store(true);
  Wake();
}

void Terminal::NoteContinue() {
  continued_.store(true);
  Wake();
}

void Terminal::ResizeFromSignal() {
  resized_.store(true);
  Wake();
}

void Terminal::Wake() const {
  if (wake_[1] < 0) return;
  // A handler may interrupt code that is about to check errno, so the value is kept across the
  // write.
  const int savedErrno = errno;
  const char byte = 1;
  const ssize_t ignored = write(wake_[1], &byte, 1);  // a full pipe is awake already
  static_cast<void>(ignored);
  errno = savedErrno;
}

std::size_t Terminal::Read(std::span<std::uint8_t> buffer, const Deadline& deadline, bool& hungUp) {
  hungUp = false;
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = poll(p, wake_[0] >= 0 ? 2 : 1, deadline.PollTimeout());
    if (ready < 0 && errno == EINTR) {
      if (deadline.Passed()) return 0;
      continue;
    }
    if (ready <= 0) return 0;
    if (wake_[0] >= 0 && (p[1].revents & POLLIN) != 0) {
      char drained[16];
      while (read(wake_[0], drained, sizeof drained) > 0) {
      }
      return 0;
    }
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n > 0) {
      const auto count = static_cast<std::size_t>(n);
      RestoreTypedEnters(buffer.first(count));
      return count;
    }
    // Another reader of the terminal may have taken the bytes that poll saw:
    // the wait goes on until the deadline.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (deadline.Passed()) return 0;
      continue;
    }
    hungUp = true;  // end of file or an error: the terminal is gone
    return 0;
  }
}

bool Terminal::Await(int fd, const Deadline& deadline) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  const int ready = poll(p, 2, deadline.PollTimeout());  // a negative descriptor is left out
  if (ready == 0) return true;                           // the deadline has passed
  // Ready to read, whatever was noted meanwhile: the caller does not wait.
  if (fd >= 0 && p[0].revents != 0) return true;
  if (ready > 0 && (p[1].revents & POLLIN) != 0) {
    char drained[16];
    while (read(wake_[0], drained, sizeof drained) > 0) {
    }
  }
  return deadline.Passed();  // else a signal came: the caller looks at what it noted
}

void Terminal::DiscardInput() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
  typedAhead_ = 0;
}

}  // namespace valscope
