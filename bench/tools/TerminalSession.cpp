// Runs valscope on a pseudo-terminal of 80 x 25 columns and rows, types a few
// entries one key at a time as a user does, waiting for the screen to settle
// after each key, and reports what the program sent to the terminal: the
// bytes read on the master side, and the write(2) calls that the program
// made on the terminal, counted by tracing its system calls with ptrace.
//   bench_terminal VALSCOPE
// The session answers the program's cursor position question as a terminal
// would, with its cursor on the last row, and its device attributes question;
// it does not offer the keyboard enhancement.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuietMs = 60;           // the screen has settled after this long without output
constexpr int kEventLimitMs = 3000;    // a key that brings no output at all
constexpr char kKeyLineSwitch = 0x14;  // Ctrl+T shows the key line
// The goals: the bytes of an Enter with the key line on, and of the end.
constexpr long kKeyLineEnterLimit = 150;
constexpr long kEndLimit = 20;

struct Entry {
  const char* typed;
  const char* line;  // the conversion line it brings
};

const Entry kEntries[] = {
    {"255", " 255      0 K : 255      0 M : 255     FF"},
    {"-1025", "-1025     -1 K :-1      0 M :-1025     FFFFFBFF"},
    {"&HFFFF&", " 65535      63 K : 1023      0 M : 65535     FFFF"},
    {"2147483647", " 2147483647      2097151 K : 1023      2047 M : 1048575     7FFFFFFF"},
};

// The write(2) calls of the traced program on the terminal, counted by the
// tracing thread and read by the session.
std::atomic<long> terminalWrites{0};
std::atomic<long> terminalWriteBytes{0};

// Counts the program's writes to the terminal until it ends. Runs on the
// thread that started the program, which is its tracer.
int TraceWrites(pid_t pid, const std::string& terminalName) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;  // stopped at exec
  // ptrace takes its data argument, here a number, as a pointer.
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL;
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(options));
  std::map<long, bool> isTerminal;  // by descriptor
  bool inCall = false;
  int pass = 0;
  for (;;) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): ptrace's data argument is a number here
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(pass))) !=
        0) {
      return -1;
    }
    pass = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      pass = WSTOPSIG(status);  // a signal on its way to the program
      continue;
    }
    inCall = !inCall;
#if defined(__x86_64__)
    user_regs_struct regs{};
    if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) continue;
    if (inCall || regs.orig_rax != SYS_write) continue;
    const long fd = static_cast<long>(regs.rdi);
    auto known = isTerminal.find(fd);
    if (known == isTerminal.end()) {
      char link[256] = {};
      const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
      const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
      // The program opens its controlling terminal as /dev/tty.
      const bool terminal = n > 0 && (terminalName == link || std::strcmp(link, "/dev/tty") == 0);
      known = isTerminal.emplace(fd, terminal).first;
    }
    const long written = static_cast<long>(regs.rax);  // at the exit: the count written
    if (known->second && written > 0) {
      terminalWrites.fetch_add(1);
      terminalWriteBytes.fetch_add(written);
    }
#endif
  }
}

// The master side of the terminal, as the session sees it.
class Screen {
 public:
  explicit Screen(int master) : master_(master) {}

  // Reads until the program has been quiet for kQuietMs, after at least one
  // byte when `needOutput`; answers the program's questions on the way.
  // Returns the bytes read; `ended` is set when the program has gone.
  std::string Settle(bool needOutput, bool& ended) {
    std::string got;
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(kEventLimitMs);
    for (;;) {
      const bool waitingForFirst = needOutput && got.empty();
      const int wait = waitingForFirst
                           ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  limit - Clock::now())
                                                  .count())
                           : kQuietMs;
      if (wait <= 0) return got;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, wait) <= 0) return got;
      char chunk[4096];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) {
        ended = true;
        return got;
      }
      got.append(chunk, static_cast<std::size_t>(n));
      Answer(std::string(chunk, static_cast<std::size_t>(n)));
    }
  }

  void Type(char key) {
    const ssize_t ignored = write(master_, &key, 1);
    static_cast<void>(ignored);
  }

 private:
  void Answer(const std::string& bytes) {
    if (bytes.find("\x1b[6n") != std::string::npos) Send("\x1b[25;1R");
    if (bytes.find("\x1b[c") != std::string::npos) Send("\x1b[?62;22c");
  }
  void Send(const char* answer) {
    const ssize_t ignored = write(master_, answer, std::strlen(answer));
    static_cast<void>(ignored);
  }

  int master_;
};

struct Tally {
  long events = 0;
  long bytes = 0;
  long writes = 0;
  long mostWrites = 0;  // in one event
  long mostBytes = 0;   // in one event
  void Add(long eventBytes, long eventWrites) {
    ++events;
    mostBytes = std::max(mostBytes, eventBytes);
    bytes += eventBytes;
    writes += eventWrites;
    if (eventWrites > mostWrites) mostWrites = eventWrites;
  }
};

// The bytes of terminal output by what they do.
struct Breakdown {
  long text = 0;
  long scrolls = 0;     // scroll region and scroll up
  long placements = 0;  // cursor positions
  long visibility = 0;  // cursor shown or hidden
  long other = 0;       // colours, cursor style, erasing
  void Add(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] != '\x1b' || i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        ++text;
        ++i;
        continue;
      }
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      const long length = static_cast<long>(std::min(end + 1, bytes.size()) - i);
      const std::string sequence = bytes.substr(i, static_cast<std::size_t>(length));
      const char final = end < bytes.size() ? bytes[end] : '\0';
      if (final == 'r' || final == 'S') {
        scrolls += length;
      } else if (final == 'H') {
        placements += length;
      } else if (sequence == "\x1b[?25l" || sequence == "\x1b[?25h") {
        visibility += length;
      } else {
        other += length;
      }
      i += static_cast<std::size_t>(length);
    }
  }
};

// The bytes that draw the line in the output: its cells, and the cursor
// placement right before them; 0 when the line is not there whole.
std::size_t LineDrawing(const std::string& output, const std::string& line) {
  const std::size_t at = output.find(line);
  if (at == std::string::npos) return 0;
  std::size_t start = at;
  const std::size_t escape = output.rfind("\x1b[", at);
  if (at > 0 && output[at - 1] == 'H' && escape != std::string::npos &&
      output.find_first_not_of("0123456789;", escape + 2) == at - 1) {
    start = escape;
  }
  return at + line.size() - start;
}

// One event: the key, then the output until the screen settles.
struct Event {
  std::string output;
  long writes = 0;
};

Event Press(Screen& screen, char key, bool& ended) {
  const long before = terminalWrites.load();
  screen.Type(key);
  Event event;
  event.output = screen.Settle(true, ended);
  // The tracer counts a write when it returns: give it the moment it needs.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  event.writes = terminalWrites.load() - before;
  return event;
}

// The characters that an Enter shows: the conversion line and the prompt.
std::size_t Characters(const Entry& entry) {
  return std::strlen(entry.line) + std::strlen("Value ");
}

// Types the entry a key at a time, then Enter; returns the Enter's event.
Event Enter(Screen& screen, const Entry& entry, Tally& keys, bool& ended) {
  for (const char* c = entry.typed; *c != '\0'; ++c) {
    const Event event = Press(screen, *c, ended);
    keys.Add(static_cast<long>(event.output.size()), event.writes);
  }
  Event event = Press(screen, '\r', ended);
  keys.Add(static_cast<long>(event.output.size()), event.writes);
  return event;
}

void PrintEnter(const char* what, const Entry& entry, const Event& event) {
  const std::size_t chars = Characters(entry);
  std::printf(
      "  %s %-10s %3zu bytes, %ld write(s), for %2zu characters (line and prompt): "
      "%.2f bytes per character%s\n",
      what, entry.typed, event.output.size(), event.writes, chars,
      static_cast<double>(event.output.size()) / static_cast<double>(chars),
      event.output.find(entry.line) == std::string::npos ? "  LINE NOT FOUND" : "");
}

void RunSession(int master, int& result) {
  Screen screen(master);
  bool ended = false;
  Tally keys;
  Tally enters;
  const std::string startup = screen.Settle(true, ended);
  const long startupWrites = terminalWrites.load();
  std::printf("terminal session on a pseudo-terminal of 80 x 25, writes counted with ptrace\n");
  std::printf("  start-up to the first prompt: %zu bytes in %ld write(s)\n", startup.size(),
              startupWrites);
  std::size_t lineBytes = 0, lineChars = 0;
  std::size_t drawnBytes = 0, drawnChars = 0;
  Breakdown enterBytes;
  for (const Entry& entry : kEntries) {
    const Event event = Enter(screen, entry, keys, ended);
    enters.Add(static_cast<long>(event.output.size()), event.writes);
    drawnBytes += LineDrawing(event.output, entry.line);
    drawnChars += std::strlen(entry.line);
    lineChars += Characters(entry);
    lineBytes += event.output.size();
    enterBytes.Add(event.output);
    PrintEnter("Enter after", entry, event);
  }
  // The key line on (Ctrl+T): every Enter scrolls the screen under it.
  const Event keyLine = Press(screen, kKeyLineSwitch, ended);
  keys.Add(static_cast<long>(keyLine.output.size()), keyLine.writes);
  Tally keyLineEnters;
  for (const Entry& entry : kEntries) {
    const Event event = Enter(screen, entry, keys, ended);
    keyLineEnters.Add(static_cast<long>(event.output.size()), event.writes);
    PrintEnter("key line on, Enter after", entry, event);
  }
  // The zero entry ends the run: the Enter's bytes are the echo's line end
  // and the ending, which gives the terminal back.
  const Event zero = Press(screen, '0', ended);
  keys.Add(static_cast<long>(zero.output.size()), zero.writes);
  const Event end = Press(screen, '\r', ended);
  keys.Add(static_cast<long>(end.output.size()), end.writes);
  std::printf("  the end (Enter after 0, key line on): %zu bytes, %ld write(s)\n",
              end.output.size(), end.writes);
  std::printf("  typed: %ld key events, %ld bytes in %ld write(s), at most %ld write(s) per key\n",
              keys.events, keys.bytes, keys.writes, keys.mostWrites);
  std::printf(
      "  conversion lines drawn (cursor placement and cells): %zu bytes for %zu characters, "
      "%.2f bytes per character\n",
      drawnBytes, drawnChars, static_cast<double>(drawnBytes) / static_cast<double>(drawnChars));
  std::printf(
      "  Enter events whole (line ends, conversion line, empty line, prompt): %zu bytes for %zu "
      "characters, %.2f bytes per character\n",
      lineBytes, lineChars, static_cast<double>(lineBytes) / static_cast<double>(lineChars));
  std::printf(
      "    of which text %ld, scrolling %ld, cursor placement %ld, cursor shown and hidden %ld, "
      "other %ld\n",
      enterBytes.text, enterBytes.scrolls, enterBytes.placements, enterBytes.visibility,
      enterBytes.other);
  // The program ends after the last Enter; what it sends on the way out.
  screen.Settle(false, ended);
  std::printf("  whole session: %ld bytes in %ld write(s)\n", terminalWriteBytes.load(),
              terminalWrites.load());
  std::printf("  at most %ld bytes for an Enter with the key line on: %s (at most %ld)\n",
              kKeyLineEnterLimit, keyLineEnters.mostBytes <= kKeyLineEnterLimit ? "met" : "NOT MET",
              keyLineEnters.mostBytes);
  std::printf("  at most %ld bytes for the end: %s\n", kEndLimit,
              static_cast<long>(end.output.size()) <= kEndLimit ? "met" : "NOT MET");
  std::printf("  one write per key event: %s\n", keys.mostWrites <= 1 ? "met" : "NOT MET");
  std::printf(
      "  at most 1.5 bytes per character for a conversion line: %s\n",
      drawnChars > 0 && static_cast<double>(drawnBytes) <= 1.5 * static_cast<double>(drawnChars)
          ? "met"
          : "NOT MET");
  result = ended ? 0 : 1;  // the zero entry has ended the program
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s VALSCOPE\n", argv[0]);
    return 1;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  const std::string terminalName = ptsname(master);
  winsize size{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &size);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int slave = open(terminalName.c_str(), O_RDWR);  // the controlling terminal
    if (slave < 0) _exit(126);
    for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
    if (slave > 2) close(slave);
    char* const arguments[] = {argv[1], nullptr};
    char term[] = "TERM=xterm-256color";
    char lang[] = "LANG=C.UTF-8";
    char* const environment[] = {term, lang, nullptr};
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    execve(argv[1], arguments, environment);
    _exit(127);
  }
  int result = 1;
  std::thread session(RunSession, master, std::ref(result));
  const int status = TraceWrites(pid, terminalName);
  session.join();
  if (status < 0) {
    std::fprintf(stderr, "the program could not be traced (ptrace refused?)\n");
    return 1;
  }
  return result;
}
