// Drives the built program in a real terminal: a tmux server of its own, one
// window of a given size, keys sent with send-keys, the screen read with
// capture-pane.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace valscope::test {

inline std::string Shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool HaveCommand(const std::string& name) {
  return !Shell("command -v " + name + " 2>/dev/null").empty();
}

inline bool HaveTmux() {
  return HaveCommand("tmux");
}

// Polls until the condition holds or the limit passes.
inline bool PollUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000),
                      std::chrono::milliseconds step = std::chrono::milliseconds(40)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(step);
  }
  return condition();
}

// A terminal device's size as "columns x rows", as the programs on it see it.
inline std::string DeviceSize(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  winsize size{};
  const bool known = ::ioctl(fd, TIOCGWINSZ, &size) == 0;
  ::close(fd);
  return known ? std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row) : "";
}

class TmuxSession {
 public:
  // historyLimit: the rows the pane keeps above its window (0: tmux's own
  // default).
  TmuxSession(int columns, int rows, const std::string& command, int historyLimit = 0)
      : socket_(SocketDirectory() + "/valscope-test-" + std::to_string(getpid()) + "-" +
                std::to_string(Counter()++)) {
    const std::string history = historyLimit > 0 ? "start-server \\; set-option -g history-limit " +
                                                       std::to_string(historyLimit) + " \\; "
                                                 : "";
    Run("-f /dev/null " + history + "new-session -d -s t -x " + std::to_string(columns) + " -y " +
        std::to_string(rows) + " " + Quote(command));
    Run("set-option -t t remain-on-exit on");
  }
  // The server goes, and its socket with it, so that runs leave nothing behind.
  ~TmuxSession() {
    Run("kill-server");
    ::unlink(socket_.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The window's new size, as when the user drags its edge; done once the
  // pane's device has it too (tmux resizes its own screen at once and tells
  // the program in the pane a moment later): false when it never comes.
  bool Resize(int columns, int rows) {
    Run("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    const std::string wanted = std::to_string(columns) + "x" + std::to_string(rows);
    return WaitFor([&] { return Size() == wanted && DeviceSize() == wanted; });
  }

  // Whether a clear of the whole pane moves its rows into the history first
  // (tmux's scroll-on-clear, on by default), for every pane of the server.
  void ScrollOnClear(bool on) {
    Run(std::string("set-option -g scroll-on-clear ") + (on ? "on" : "off"));
  }

  // Key names as tmux knows them (Home, BSpace, C-c, ...).
  void Keys(const std::string& keys) { Run("send-keys -t t " + keys); }
  // Literal text; "--" ends the options, so a text that starts with "-" is typed too.
  void Text(const std::string& text) { Run("send-keys -t t -l -- " + Quote(text)); }
  // Bytes as another terminal would send them for its keys, whatever tmux's own are.
  void Bytes(const std::string& bytes) {
    std::string hex;
    for (const char c : bytes) {
      char two[4];
      std::snprintf(two, sizeof two, " %02x", static_cast<unsigned char>(c));
      hex += two;
    }
    Run("send-keys -t t -H" + hex);
  }

  std::vector<std::string> Screen() {
    std::vector<std::string> lines;
    std::string text = Run("capture-pane -t t -p");
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    return lines;
  }
  // The pane's text with its scrollback, a line a row.
  std::string History() { return Run("capture-pane -t t -p -S -"); }
  std::string Row(std::size_t row) {
    const auto lines = Screen();
    return row < lines.size() ? lines[row] : std::string();
  }
  std::string Format(const std::string& format) {
    std::string v = Run("display-message -t t -p " + Quote(format));
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
  }
  bool CursorVisible() { return Format("#{cursor_flag}") == "1"; }
  // The cursor as "column,row", 0-based; the pane's size as "columns x rows".
  std::string Cursor() { return Format("#{cursor_x},#{cursor_y}"); }
  std::string Size() { return Format("#{pane_width}x#{pane_height}"); }
  // The size that the pane's terminal device has, as Size writes it: what
  // the program in the pane has been told.
  std::string DeviceSize() { return test::DeviceSize(Format("#{pane_tty}")); }
  bool Dead() { return Format("#{pane_dead}") == "1"; }
  std::string ExitStatus() { return Format("#{pane_dead_status}"); }
  std::string PanePid() { return Format("#{pane_pid}"); }

  // Polls until the condition holds, for up to ten seconds (or the limit
  // given, for a long job).
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::seconds limit = std::chrono::seconds(10)) {
    return PollUntil(condition, limit, std::chrono::milliseconds(50));
  }
  bool WaitForText(const std::string& text) {
    return WaitFor([&] {
      for (const auto& line : Screen())
        if (line.find(text) != std::string::npos) return true;
      return false;
    });
  }

 private:
  static std::string SocketDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  static int& Counter() {
    static int counter = 0;
    return counter;
  }
  std::string Run(const std::string& args) {
    return Shell("tmux -S " + Quote(socket_) + " " + args + " 2>/dev/null");
  }
  std::string socket_;
};

}  // namespace valscope::test
