// Drives a real xterm: an X server of its own (Xvfb), one xterm window of a
// given size running an interactive shell, keys typed with xdotool, and the
// terminal's whole buffer (scrollback and window) read back through xterm's
// print-everything action, which writes it to a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/Tmux.h"

namespace valscope::test {

inline bool HaveXterm() {
  return HaveCommand("xterm") && HaveCommand("Xvfb") && HaveCommand("xdotool");
}

inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// The lines of a text, each without its trailing blanks, and without the
// empty lines at its end (a window's unused rows).
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A process started with SpawnCommand, as long as it has not ended.
inline bool ProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Starts a shell command line (with its redirections) as a child of this
// process, its output and errors to /dev/null. The line ends in an exec, so
// that the child is the program itself, ended and waited for by its id.
inline pid_t SpawnCommand(const std::string& command) {
  const std::string line = command + " >/dev/null 2>&1";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid < 0 ? 0 : pid;
}

// Ends a process started with SpawnCommand: SIGTERM, then SIGKILL if it
// stays, and waits for it.
inline void EndProcess(pid_t pid) {
  if (!ProcessAlive(pid)) return;
  ::kill(pid, SIGTERM);
  if (!PollUntil([&] { return !ProcessAlive(pid); }, std::chrono::milliseconds(2000),
                 std::chrono::milliseconds(5))) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// The first number in a command's output (a process id), or 0.
inline pid_t FirstPid(const std::string& command) {
  return static_cast<pid_t>(std::atol(Shell(command).c_str()));
}

// An Xvfb of its own. It picks a free display number itself (-displayfd) and
// writes it once it accepts connections, so that parallel test processes
// never share or race for a display. It never resets when its last client
// goes (-noreset): a reset then, after a look for a window while the
// terminal starts, refuses the terminal's own connection at times.
class XServer {
 public:
  explicit XServer(const std::string& dir) {
    const std::string numberFile = dir + "/display";
    // A number left by an earlier start in the same folder must not be read
    // before this server writes its own.
    unlink(numberFile.c_str());
    pid_ = SpawnCommand("exec Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp -noreset 3>" +
                        Quote(numberFile));
    PollUntil([&] {
      return !ProcessAlive(pid_) || FileText(numberFile).find('\n') != std::string::npos;
    });
    const std::string number = Trimmed(FileText(numberFile));
    if (ProcessAlive(pid_) && !number.empty()) display_ = ":" + number;
  }
  ~XServer() { EndProcess(pid_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Ready() const { return !display_.empty(); }
  // The environment assignment that points an X client at this server.
  std::string Env() const { return "DISPLAY=" + display_; }

 private:
  pid_t pid_ = 0;
  std::string display_;
};

// The window of an X client that is shown (a toolkit may make hidden ones
// too), by the process id it records on the window; empty while it has none.
inline std::string ShownWindowOfPid(const XServer& x, pid_t pid) {
  return Trimmed(Shell(x.Env() + " xdotool search --onlyvisible --pid " + std::to_string(pid) +
                       " 2>/dev/null | head -n 1"));
}

// The same, once the client has shown it.
inline std::string WindowOfPid(const XServer& x, pid_t pid) {
  std::string window;
  PollUntil(
      [&] {
        window = ShownWindowOfPid(x, pid);
        return !window.empty();
      },
      std::chrono::milliseconds(20000));
  return window;
}

// The interactive shell that a terminal runs (its child) and the terminal
// device it reads, as "/dev/pts/N".
inline pid_t ShellOf(pid_t terminal) {
  pid_t shell = 0;
  PollUntil(
      [&] {
        shell = FirstPid("pgrep -P " + std::to_string(terminal) + " -x sh");
        return shell > 0;
      },
      std::chrono::milliseconds(20000));
  return shell;
}

inline std::string DeviceOf(pid_t process) {
  return Trimmed(Shell("readlink /proc/" + std::to_string(process) + "/fd/0"));
}

// The bytes typed on the device that no program has read yet.
inline int UnreadInput(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 0;
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) != 0) count = 0;
  ::close(fd);
  return count;
}

// A terminal program in a window of an X server of its own, running an
// interactive shell: its window, its shell and the shell's device found once
// it runs, keys typed with xdotool into the window, the size it has. What
// the terminal keeps (its history) is read the terminal's own way.
class XTerminalWindow {
 public:
  XTerminalWindow(const XTerminalWindow&) = delete;
  XTerminalWindow& operator=(const XTerminalWindow&) = delete;

  // The X server, the window and the shell's first prompt are there.
  bool Ready() const { return ready_; }
  // What failed at the start, when it did.
  const std::string& Problem() const { return problem_; }
  pid_t ShellPid() const { return shell_; }

  // Scrollback and window, a line a row without trailing blanks; the
  // window's empty rows at the end left out.
  virtual std::vector<std::string> History() = 0;

  // The history's last row is the one given, within a few seconds.
  bool ShowsLastRow(const std::string& row,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    return PollUntil(
        [&] {
          const auto lines = History();
          return !lines.empty() && lines.back() == row;
        },
        limit);
  }

  // Text typed as keys, and keys by xdotool's names (Return, ctrl+t, Home).
  void Text(const std::string& text) {
    Xdotool("windowfocus --sync " + window_ + " type --delay 3 -- " + Quote(text));
  }
  void Keys(const std::string& keys) {
    Xdotool("windowfocus --sync " + window_ + " key --delay 10 " + keys);
  }
  std::string Size() const { return DeviceSize(device_); }

 protected:
  explicit XTerminalWindow(const std::string& dir) : x_(dir) {
    if (!x_.Ready()) problem_ = "Xvfb did not start";
  }
  ~XTerminalWindow() { EndProcess(pid_); }

  // The terminal's process has started (pid 0 or less: it did not): its
  // window, its shell and device, the shell's first prompt, and keys that
  // arrive.
  void Attach(pid_t pid) {
    pid_ = pid;
    if (pid_ <= 0) return;
    window_ = WindowOfPid(x_, pid_);
    shell_ = ShellOf(pid_);
    if (shell_ > 0) device_ = DeviceOf(shell_);
    if (window_.empty() || device_.empty()) {
      problem_ = "no window or no shell";
      return;
    }
    Xdotool("windowfocus --sync " + window_);
    if (!ShowsLastRow("$", std::chrono::milliseconds(20000))) {
      problem_ = "no shell prompt";
      return;
    }
    ready_ = KeysArrive();
    if (!ready_) problem_ = "typed keys do not arrive";
  }
  // Until the shell's device has the size.
  bool WaitForSize(int columns, int rows) {
    const std::string wanted = std::to_string(columns) + "x" + std::to_string(rows);
    return PollUntil([&] { return Size() == wanted; });
  }
  void Xdotool(const std::string& args) { Shell(x_.Env() + " xdotool " + args + " 2>/dev/null"); }

  XServer x_;
  std::string window_;

 private:
  // Keys typed just after the window is mapped may be dropped: a key typed
  // until the shell echoes it, then the line erased (Ctrl+U).
  bool KeysArrive() {
    const auto echoed = [&] {
      const auto lines = History();
      return !lines.empty() && lines.back().starts_with("$ x");
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
      Text("x");
      if (PollUntil(echoed, std::chrono::milliseconds(2000))) {
        Keys("ctrl+u");
        return ShowsLastRow("$");
      }
    }
    return false;
  }

  pid_t pid_ = 0;
  pid_t shell_ = 0;
  std::string device_;
  bool ready_ = false;

 protected:
  std::string problem_;
};

class XtermSession final : public XTerminalWindow {
 public:
  // The shell starts in dir, and the buffer's file is written there too
  // (one left by an earlier session there is removed first). The buffer
  // keeps savedLines rows above the window.
  XtermSession(int columns, int rows, const std::string& dir, int savedLines = 2000)
      : XTerminalWindow(dir), printFile_(dir + "/xterm-buffer") {
    ::unlink(printFile_.c_str());
    if (!problem_.empty()) return;
    const std::string printer = "XTerm*printerCommand: cat > " + printFile_ + ".part && mv " +
                                printFile_ + ".part " + printFile_;
    Attach(SpawnCommand(
        "cd " + Quote(dir) + " && exec env " + x_.Env() + " xterm -geometry " +
        std::to_string(columns) + "x" + std::to_string(rows) + " -xrm " + Quote(printer) +
        " -xrm " + Quote("XTerm*printAttributes: 0") + " -xrm " +
        Quote("XTerm*VT100.translations: #override Meta<Key>P: print-everything()") + " -xrm " +
        Quote("XTerm*saveLines: " + std::to_string(savedLines)) + " -e env 'PS1=$ ' sh -i"));
  }
  // The window's new size, as when the user drags its edge (the size hints
  // count in characters); it returns once the shell's device has the size.
  bool Resize(int columns, int rows) {
    Xdotool("windowsize --usehints " + window_ + " " + std::to_string(columns) + " " +
            std::to_string(rows));
    return WaitForSize(columns, rows);
  }

  // The whole buffer, saved lines and window, a line a row without trailing
  // blanks; the window's empty rows at the end left out. The print command
  // writes a file of its own and renames it when done, so that a file that
  // is there is whole.
  std::vector<std::string> History() override {
    ::unlink(printFile_.c_str());
    Xdotool("windowfocus --sync " + window_ + " key alt+p");
    if (!PollUntil([&] { return ::access(printFile_.c_str(), F_OK) == 0; },
                   std::chrono::milliseconds(5000), std::chrono::milliseconds(10)))
      return {};
    return TextLines(FileText(printFile_));
  }

 private:
  std::string printFile_;
};

}  // namespace valscope::test
