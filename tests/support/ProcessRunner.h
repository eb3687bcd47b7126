// Runs a program as a child process with its standard handles on real pipes,
// files or /dev/null, and collects what it writes. The child gets a session of
// its own (setsid), so it has no controlling terminal and /dev/tty cannot be
// opened: it behaves the same on a developer's terminal and in CI. A child that
// does not end within the time limit is killed, so a hang fails the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace valscope::test {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::seconds kChildTimeLimit{10};

// A file descriptor that is closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }

  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Both ends close on exec; the child receives only the descriptors it is given.
inline Pipe MakePipe() {
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return {};
  return Pipe{Fd(ends[0]), Fd(ends[1])};
}

inline void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// An unlinked regular file in the test's temporary directory, holding the bytes,
// with its offset at the start.
inline Fd MakeTempFile(const std::string& bytes = {}) {
  std::string path = "/tmp/valscope-e2e-XXXXXX";
  if (const char* dir = std::getenv("TMPDIR"); dir != nullptr && *dir != '\0') {
    path = std::string(dir) + "/valscope-e2e-XXXXXX";
  }
  Fd file(::mkostemp(path.data(), O_CLOEXEC));
  if (!file.IsOpen()) return file;
  ::unlink(path.c_str());
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n <= 0) return Fd();
    done += static_cast<std::size_t>(n);
  }
  ::lseek(file.get(), 0, SEEK_SET);
  return file;
}

// Everything from the descriptor's current offset (or what a pipe holds) to its end.
inline std::string ReadRest(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

// SIGPIPE is held back in this thread while it feeds a child that may stop
// reading; a write then fails with EPIPE instead of ending the test. A SIGPIPE
// raised meanwhile is taken off again before the mask is restored.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved_);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;
  ~SigpipeHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) == 1) {
      sigset_t pipeOnly;
      sigemptyset(&pipeOnly);
      sigaddset(&pipeOnly, SIGPIPE);
      const timespec now{0, 0};
      sigtimedwait(&pipeOnly, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }

 private:
  sigset_t saved_{};
};

// What the child is started with. Each entry of `descriptors` puts a descriptor
// of this process at a descriptor number of the child; no other descriptor is
// passed on.
struct ChildSetup {
  std::string path;
  std::vector<std::string> arguments;            // after the program name
  std::vector<std::string> environment;          // the child's whole environment
  std::vector<std::pair<int, int>> descriptors;  // {number in the child, fd here}
  bool traced = false;                           // for RunToExitStop
  // A terminal descriptor of this process that becomes the child's
  // controlling terminal (-1: none, so /dev/tty cannot be opened).
  int controllingTerminal = -1;
  std::vector<int> ignoredSignals = {};  // the child starts with these ignored
};

// Starts the child in a new session. Returns its process id, or -1.
inline pid_t Spawn(const ChildSetup& setup) {
  std::vector<std::string> argvText{setup.path};
  argvText.insert(argvText.end(), setup.arguments.begin(), setup.arguments.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = setup.environment;
  std::vector<char*> envp;
  envp.reserve(envText.size() + 1);
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  const long maxFd = std::min(::sysconf(_SC_OPEN_MAX), 4096L);

  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Child: only async-signal-safe calls from here to exec.
  ::setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaction(sig, &byDefault, nullptr);
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  for (int sig : setup.ignoredSignals) sigaction(sig, &ignored, nullptr);
  // A child that a test ends by a crash signal leaves no core file behind.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (setup.controllingTerminal >= 0 && ::ioctl(setup.controllingTerminal, TIOCSCTTY, 0) != 0) {
    ::_exit(124);
  }
  // Copy the sources out of the way first, so that a source whose number is
  // also a target is not overwritten before it is used.
  constexpr std::size_t kMaxDescriptors = 16;
  int parked[kMaxDescriptors];
  const std::size_t count = setup.descriptors.size();
  if (count > kMaxDescriptors) ::_exit(126);
  for (std::size_t i = 0; i < count; ++i) {
    parked[i] = ::fcntl(setup.descriptors[i].second, F_DUPFD, 100);
    if (parked[i] < 0) ::_exit(126);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (::dup2(parked[i], setup.descriptors[i].first) < 0) ::_exit(126);
  }
  for (int fd = 0; fd < maxFd; ++fd) {
    bool wanted = false;
    for (std::size_t i = 0; i < count; ++i) wanted = wanted || setup.descriptors[i].first == fd;
    if (!wanted) ::close(fd);
  }
  if (setup.traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Waits until the child changes state or the deadline passes. False on time out.
inline bool WaitForChange(pid_t pid, int& raw, Clock::time_point deadline) {
  pid_t done = 0;
  while ((done = ::waitpid(pid, &raw, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done == pid;
}

struct ExitStatus {
  int code = -1;  // -1 when the child did not exit by itself
  int signal = 0;
  bool timedOut = false;
};

// Waits for the child until the deadline, then kills it.
inline ExitStatus Reap(pid_t pid, Clock::time_point deadline) {
  ExitStatus status;
  int raw = 0;
  if (!WaitForChange(pid, raw, deadline)) {
    status.timedOut = true;
    ::kill(pid, SIGKILL);
    if (::waitpid(pid, &raw, 0) != pid) return status;
  }
  if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
  return status;
}

// For a child spawned with `traced`: lets it run from its stop at exec to the
// moment it begins to exit, before the system closes what it left open. There
// it stays stopped until ReleaseFromExitStop. False when the child cannot be
// traced or does not get there in time.
inline bool RunToExitStop(pid_t pid, Clock::time_point deadline) {
  int raw = 0;
  if (!WaitForChange(pid, raw, deadline) || !WIFSTOPPED(raw) || WSTOPSIG(raw) != SIGTRAP) {
    return false;
  }
  const long options = PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL;
  // ptrace takes its data argument, here a number, as a pointer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
    return false;
  }
  long passOn = 0;  // a signal on its way to the child when it stopped
  for (;;) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the signal to pass on, as ptrace takes it
    if (::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(passOn)) != 0) return false;
    if (!WaitForChange(pid, raw, deadline) || !WIFSTOPPED(raw)) return false;
    if ((raw >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) return true;
    passOn = WSTOPSIG(raw);
  }
}

inline void ReleaseFromExitStop(pid_t pid) {
  ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
}

// Writes `input` to `feed` (then closes it) and reads `sources` into `sinks`
// until every source is at its end. False when the deadline passed first.
inline bool Exchange(Fd& feed, const std::string& input, std::vector<int> sources,
                     std::vector<std::string*> sinks, Clock::time_point deadline) {
  std::size_t fed = 0;
  if (feed.IsOpen()) SetNonBlocking(feed.get());
  if (feed.IsOpen() && input.empty()) feed.Close();
  std::vector<bool> open(sources.size(), true);
  auto anyOpen = [&] {
    for (bool o : open) {
      if (o) return true;
    }
    return feed.IsOpen();
  };
  while (anyOpen()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    std::vector<pollfd> watched;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (open[i]) watched.push_back({sources[i], POLLIN, 0});
    }
    if (feed.IsOpen()) watched.push_back({feed.get(), POLLOUT, 0});
    if (::poll(watched.data(), watched.size(), static_cast<int>(left)) < 0 && errno != EINTR) {
      return false;
    }
    for (const pollfd& p : watched) {
      if (p.revents == 0) continue;
      if (feed.IsOpen() && p.fd == feed.get()) {
        const ssize_t n = ::write(p.fd, input.data() + fed, input.size() - fed);
        if (n > 0) fed += static_cast<std::size_t>(n);
        if (fed == input.size() || (n < 0 && errno != EAGAIN && errno != EINTR)) feed.Close();
        continue;
      }
      for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!open[i] || p.fd != sources[i]) continue;
        char chunk[4096];
        const ssize_t n = ::read(p.fd, chunk, sizeof chunk);
        if (n > 0) {
          sinks[i]->append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          open[i] = false;
        }
      }
    }
  }
  return true;
}

// The child's standard input and output: what a careful or a careless caller
// may hand it, down to no handle at all.
enum class InputKind { Pipe, File, DevNull, Closed };
enum class OutputKind { Pipe, File, DevFull, Closed };

struct RunRequest {
  std::string input;
  InputKind inputKind = InputKind::Pipe;
  OutputKind outputKind = OutputKind::Pipe;
  std::vector<std::string> arguments;
  std::vector<std::string> environment{"PATH=/usr/bin:/bin", "HOME=/tmp", "TERM=xterm"};
  std::chrono::seconds timeLimit = kChildTimeLimit;
};

struct RunResult {
  ExitStatus status;
  std::string output;       // standard output, when it goes to a pipe or a file
  std::string errors;       // standard error
  std::string unreadInput;  // what the child left of its standard input (a pipe or a file)
};

// Runs the program once, start to end, with the handles the request names.
inline RunResult RunChild(const std::string& path, const RunRequest& request) {
  const Clock::time_point deadline = Clock::now() + request.timeLimit;
  RunResult result;
  std::vector<std::pair<int, int>> descriptors;

  Fd inputSource;  // this process's descriptor of the child's standard input
  Fd feed;         // the write end this process fills, for a pipe
  switch (request.inputKind) {
    case InputKind::Pipe: {
      Pipe pipe = MakePipe();
      inputSource = std::move(pipe.read);
      feed = std::move(pipe.write);
      break;
    }
    case InputKind::File:
      inputSource = MakeTempFile(request.input);
      break;
    case InputKind::DevNull:
      inputSource = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      break;
    case InputKind::Closed:
      break;
  }
  if (inputSource.IsOpen()) descriptors.emplace_back(0, inputSource.get());

  Pipe outputPipe;
  Fd outputSink;
  switch (request.outputKind) {
    case OutputKind::Pipe:
      outputPipe = MakePipe();
      descriptors.emplace_back(1, outputPipe.write.get());
      break;
    case OutputKind::File:
      outputSink = MakeTempFile();
      descriptors.emplace_back(1, outputSink.get());
      break;
    case OutputKind::DevFull:
      outputSink = Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
      descriptors.emplace_back(1, outputSink.get());
      break;
    case OutputKind::Closed:
      break;
  }
  Pipe errorPipe = MakePipe();
  descriptors.emplace_back(2, errorPipe.write.get());

  const ChildSetup setup{path, request.arguments, request.environment, descriptors};
  const SigpipeHeld held;
  const pid_t pid = Spawn(setup);
  if (pid < 0) return result;
  outputPipe.write.Close();
  errorPipe.write.Close();

  std::vector<int> sources{errorPipe.read.get()};
  std::vector<std::string*> sinks{&result.errors};
  if (request.outputKind == OutputKind::Pipe) {
    sources.push_back(outputPipe.read.get());
    sinks.push_back(&result.output);
  }
  Exchange(feed, request.input, sources, sinks, deadline);
  result.status = Reap(pid, deadline);
  if (request.outputKind == OutputKind::File) {
    ::lseek(outputSink.get(), 0, SEEK_SET);
    result.output = ReadRest(outputSink.get());
  }
  // This process still holds the input pipe's read end, and the file shares its
  // offset with the child's descriptor: both show where the child stopped reading.
  if (request.inputKind == InputKind::Pipe || request.inputKind == InputKind::File) {
    SetNonBlocking(inputSource.get());
    result.unreadInput = ReadRest(inputSource.get());
  }
  return result;
}

}  // namespace valscope::test
