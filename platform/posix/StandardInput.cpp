#include "platform/posix/StandardInput.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace valscope {
namespace {

InputSource SourceOf(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return InputSource::Device;
  if (S_ISREG(info.st_mode)) return InputSource::File;
  if (S_ISFIFO(info.st_mode)) return InputSource::Pipe;
  if (S_ISSOCK(info.st_mode)) {
    // A datagram socket loses the rest of a message that is read in part, as
    // a read of one byte always did; only a byte stream can be looked at ahead.
    int type = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
      return InputSource::Socket;
    }
  }
  return InputSource::Device;
}

// Holds back the signals while the counts of a refill change, so that a
// handler that gives the input back never sees them half updated.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, fault);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_{};
};

// After a call that failed with errno: true when it is to be tried again,
// after waiting for input on a non-blocking descriptor.
bool Retry(int fd) {
  if (errno == EINTR) return true;
  if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
  pollfd p{fd, POLLIN, 0};
  poll(&p, 1, -1);
  return true;
}

}  // namespace

StandardInput::StandardInput(int fd) : InputBlock(kBlockSize), fd_(fd), source_(SourceOf(fd)) {}

StandardInput::~StandardInput() {
  if (teeRead_ >= 0) close(teeRead_);
  if (teeWrite_ >= 0) close(teeWrite_);
}

RefillStatus StandardInput::Refill(std::size_t wanted) {
  switch (source_) {
    case InputSource::File:
      return RefillFile(wanted);
    case InputSource::Pipe:
      return RefillPipe(wanted);
    case InputSource::Socket:
      return RefillSocket();
    case InputSource::Device:
      break;
  }
  return RefillDevice(wanted);
}

RefillStatus StandardInput::RefillFile(std::size_t wanted) {
  const SignalsHeld held;
  off_t offset = blockOffset_.load();
  if (offset < 0) {
    offset = lseek(fd_, 0, SEEK_CUR);
    if (offset < 0) {
      source_ = InputSource::Device;  // cannot be put back: no reading ahead
      return RefillDevice(wanted);
    }
  } else {
    offset += static_cast<off_t>(end_);
  }
  Empty();
  blockOffset_.store(offset);
  for (;;) {
    const ssize_t n = read(fd_, block_.get(), kBlockSize);
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return RefillStatus::Ok;
    }
    if (n == 0) return RefillStatus::End;
    if (!Retry(fd_)) return RefillStatus::Error;
  }
}

RefillStatus StandardInput::RefillPipe(std::size_t wanted) {
  {
    const SignalsHeld held;
    if (!TakeUsed()) return RefillStatus::Error;
  }
  if (teeRead_ < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      source_ = InputSource::Device;
      return RefillDevice(wanted);
    }
    teeRead_ = ends[0];
    teeWrite_ = ends[1];
  }
  ssize_t copied = 0;
  while ((copied = tee(fd_, teeWrite_, kBlockSize, 0)) < 0) {
    if (errno == EINVAL) {  // no pipe tee can copy from: read as asked
      source_ = InputSource::Device;
      return RefillDevice(wanted);
    }
    if (!Retry(fd_)) return RefillStatus::Error;
  }
  if (copied == 0) return RefillStatus::End;
  // The copy is read whole; what a signal finds meanwhile is an empty block.
  std::size_t got = 0;
  while (got < static_cast<std::size_t>(copied)) {
    const ssize_t n = read(teeRead_, block_.get() + got, static_cast<std::size_t>(copied) - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      return Fail();
    }
  }
  end_ = got;
  return RefillStatus::Ok;
}

RefillStatus StandardInput::RefillSocket() {
  {
    const SignalsHeld held;
    if (!TakeUsed()) return RefillStatus::Error;
  }
  for (;;) {
    const ssize_t n = recv(fd_, block_.get(), kBlockSize, MSG_PEEK);
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return RefillStatus::Ok;
    }
    if (n == 0) return RefillStatus::End;
    if (!Retry(fd_)) return RefillStatus::Error;
  }
}

RefillStatus StandardInput::RefillDevice(std::size_t wanted) {
  Empty();
  const std::size_t size = wanted < kBlockSize ? wanted : kBlockSize;
  for (;;) {
    const ssize_t n = read(fd_, block_.get(), size);
    if (n > 0) {
      end_ = static_cast<std::size_t>(n);
      return RefillStatus::Ok;
    }
    if (n == 0) return RefillStatus::End;
    if (!Retry(fd_)) return RefillStatus::Error;
  }
}

bool StandardInput::TakeUsed() {
  // The block's own room takes the bytes: they are the ones already handed out.
  std::size_t left = used_.load();
  while (left > 0) {
    // They were there when they were looked at; when another reader of the
    // same pipe has taken them, nothing is waited for.
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, 0) != 1) {
      Empty();
      return false;
    }
    const ssize_t n = read(fd_, block_.get(), left);
    if (n > 0) {
      left -= static_cast<std::size_t>(n);
      used_.store(left);
    } else if (n == 0 || !Retry(fd_)) {
      Empty();
      return false;
    }
  }
  Empty();  // every used byte taken: used_ is 0 already
  return true;
}

RefillStatus StandardInput::Fail() {
  Empty();
  // What is left in the private pipe would come before the next copy.
  close(teeRead_);
  close(teeWrite_);
  teeRead_ = teeWrite_ = -1;
  return RefillStatus::Error;
}

void StandardInput::GiveBack() {
  switch (source_) {
    case InputSource::File: {
      const off_t offset = blockOffset_.load();
      if (offset < 0) return;
      const off_t next = offset + static_cast<off_t>(used_.load());
      lseek(fd_, next, SEEK_SET);
      Empty();
      blockOffset_.store(next);
      return;
    }
    case InputSource::Pipe:
    case InputSource::Socket:
      TakeUsed();  // empties the block on every way
      return;
    case InputSource::Device:
      return;
  }
}

}  // namespace valscope
