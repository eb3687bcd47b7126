// Drives a real st (Debian's stterm): an X server of its own (Xvfb), one st
// window of a given size running an interactive shell, keys typed with
// xdotool (so that st encodes them as it does a user's), and its window read
// back through st's print-screen (Shift+Print), which writes the window's
// rows to st's output file. st keeps no scrollback: the window is all the
// history there is.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/FileText.h"
#include "tests/support/XtermSession.h"

namespace valscope::test {

inline bool HaveSt() {
  return HaveCommand("st") && HaveCommand("Xvfb") && HaveCommand("xdotool");
}

class StSession final : public XTerminalWindow {
 public:
  // The shell starts in dir, and st's output file is there too (one left by
  // an earlier session there is removed first).
  StSession(int columns, int rows, const std::string& dir)
      : XTerminalWindow(dir), outputFile_(dir + "/st-output"), rows_(rows) {
    ::unlink(outputFile_.c_str());
    if (!problem_.empty()) return;
    const std::string command = "cd " + Quote(dir) + " && exec env " + x_.Env() + " st -g " +
                                std::to_string(columns) + "x" + std::to_string(rows) + " -o " +
                                Quote(outputFile_) + " -e env 'PS1=$ ' sh -i";
    // An st started just as its X server comes up may find the display not
    // yet taking clients, and end at once: it is started again.
    pid_t pid = 0;
    for (int attempt = 0; attempt < kStarts; ++attempt) {
      pid = SpawnCommand(command);
      if (!EndsAtOnce(pid)) break;
      EndProcess(pid);
      pid = 0;
    }
    Attach(pid);
  }

  // The window, a line a row without trailing blanks; its empty rows at the
  // end left out.
  std::vector<std::string> History() override {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (std::optional<std::string> window = PrintedWindow()) return TextLines(*window);
    }
    return {};
  }

 private:
  // st writes what the shell and its programs send to the output file too:
  // the print-screen is the last rows written after the key, once the file
  // has stopped growing, and holds no control byte (else what came is not
  // the window alone, and the caller asks again).
  std::optional<std::string> PrintedWindow() {
    const std::size_t before = FileText(outputFile_).size();
    Xdotool("windowfocus --sync " + window_ + " key shift+Print");
    std::string added;
    const auto printed = [&] {
      const std::string text = FileText(outputFile_);
      if (text.size() <= before) return false;
      const std::string now = text.substr(before);
      const bool settled = now == added;
      added = now;
      return settled && std::count(added.begin(), added.end(), '\n') >= rows_ &&
             added.back() == '\n';
    };
    if (!PollUntil(printed, std::chrono::milliseconds(5000), std::chrono::milliseconds(20)))
      return std::nullopt;
    std::size_t start = added.size() - 1;  // the window's last line feed
    for (int row = 0; row < rows_ && start != std::string::npos; ++row)
      start = start == 0 ? std::string::npos : added.rfind('\n', start - 1);
    const std::string window = start == std::string::npos ? added : added.substr(start + 1);
    if (window.find_first_of("\x1b\r") != std::string::npos) return std::nullopt;
    return window;
  }

  // True when the process ends within a moment (without a window).
  bool EndsAtOnce(pid_t pid) {
    return PollUntil([&] { return !ProcessAlive(pid) || !ShownWindowOfPid(x_, pid).empty(); },
                     std::chrono::milliseconds(20000), std::chrono::milliseconds(20)) &&
           !ProcessAlive(pid);
  }

  static constexpr int kStarts = 5;
  std::string outputFile_;
  int rows_;
};

}  // namespace valscope::test
