// Drives a real urxvt (rxvt-unicode): an X server of its own (Xvfb), one
// urxvt window of a given size running an interactive shell, keys typed with
// xdotool, and the terminal's whole history (scrollback and window) read
// back by a small perl extension of urxvt's: a key bound to it writes every
// line from the scrollback's top to the window's last row to a file, a
// line wrapped over rows as one.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/XtermSession.h"

namespace valscope::test {

inline bool HaveUrxvt() {
  return HaveCommand("urxvt") && HaveCommand("Xvfb") && HaveCommand("xdotool");
}

class UrxvtSession final : public XTerminalWindow {
 public:
  // The shell starts in dir; the extension and the history's file are
  // there too (a file left by an earlier session there is removed first);
  // it keeps savedLines rows above the window.
  UrxvtSession(int columns, int rows, const std::string& dir, int savedLines = 2000)
      : XTerminalWindow(dir), historyFile_(dir + "/urxvt-history") {
    ::unlink(historyFile_.c_str());
    if (!problem_.empty()) return;
    std::ofstream(dir + "/" + kExtension) << kExtensionSource;
    Attach(SpawnCommand("cd " + Quote(dir) + " && exec env " + x_.Env() + " URXVT_HISTORY_FILE=" +
                        Quote(historyFile_) + " urxvt -geometry " + std::to_string(columns) + "x" +
                        std::to_string(rows) + " -perl-lib " + Quote(dir) + " -pe " + kExtension +
                        " -keysym.M-p " + Quote(std::string("perl:") + kExtension + ":write") +
                        " -sl " + std::to_string(savedLines) + " -e env 'PS1=$ ' sh -i"));
  }
  // The window's new size, as when the user drags its edge (the size hints
  // count in characters); it returns once the shell's device has the size.
  bool Resize(int columns, int rows) {
    Xdotool("windowsize --usehints " + window_ + " " + std::to_string(columns) + " " +
            std::to_string(rows));
    return WaitForSize(columns, rows);
  }

  // Scrollback and window, a line a row without trailing blanks; the
  // window's empty rows at the end left out. The extension writes a file of
  // its own and renames it when done, so that a file that is there is whole.
  std::vector<std::string> History() override {
    ::unlink(historyFile_.c_str());
    Xdotool("windowfocus --sync " + window_ + " key alt+p");
    if (!PollUntil([&] { return ::access(historyFile_.c_str(), F_OK) == 0; },
                   std::chrono::milliseconds(5000), std::chrono::milliseconds(10)))
      return {};
    return TextLines(FileText(historyFile_));
  }

 private:
  static constexpr const char* kExtension = "history";
  static constexpr const char* kExtensionSource = R"(sub on_user_command {
  my ($self, $cmd) = @_;
  return () unless $cmd eq "history:write";
  my $file = $ENV{URXVT_HISTORY_FILE};
  open my $fh, ">", "$file.part" or return ();
  for (my $row = $self->top_row; $row < $self->nrow;) {
    my $line = $self->line($row);
    print $fh $line->t, "\n";
    $row = $line->end + 1;
  }
  close $fh;
  rename "$file.part", $file;
  ()
}
)";

  std::string historyFile_;
};

}  // namespace valscope::test
