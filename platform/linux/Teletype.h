// A terminal without cursor addressing (TERM=dumb as in Emacs' shell, a
// printing terminal, a serial line) is a teletype: it cannot be the screen,
// so the run is a line dialogue over it. The standard handles that are such
// a terminal count as redirected devices, so the run is the batch run; each
// entry is read as a line through the terminal's own line handling (nothing
// is asked of the terminal); the run time's echo of an entry is not written
// a second time to the terminal that already shows it; and Ctrl+C there
// (SIGINT from the line discipline) is the break key, read as the byte that
// breaks redirected input.
//
// A teletype found out of its line mode (a program before left it so) is
// put into it for the run and given back as found at every end: without it
// the terminal neither edits the line nor ends the entry's row (its echo of
// the line feed is then `^J`), and its echo and the run's output would run
// together on one row. Its echo and output settings stay as found.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/linux/TeletypeEcho.h"

namespace valscope {

class Teletype {
 public:
  // typeIsTeletype: the terminal type (TERM) has no cursor addressing.
  // takeBreak: Ctrl+C at the terminal is to be the break key (the process
  // runs its own signal handling and was not started with SIGINT ignored).
  Teletype(bool typeIsTeletype, int standardInput, int standardOutput, bool takeBreak);

  // The descriptor is a teletype: a character device that is not the console.
  bool Holds(int fd) const { return typeIsTeletype_ && IsTerminal(fd); }
  // Standard input is the teletype: entries are read from it by lines.
  bool ReadsInput() const { return readsInput_; }
  // Standard output is a teletype: every write passes Shown.
  bool WritesOutput() const { return writesOutput_; }

  // The terminal's settings as found, for the end of the run, a signal that
  // ends it or a stop (async-signal-safe); and its line mode taken again
  // after a continue.
  void GiveBackSettings();
  void TakeLineModeAgain();

  // Waits for the next line of standard input; true when Ctrl+C came instead.
  bool AwaitLineOrBreak() const;
  // The bytes a read of standard input handed out.
  void AfterRead(const std::uint8_t* bytes, std::size_t count);
  // What of a write to standard output is to be written: the echo of an
  // entry that the terminal shows already is left out.
  std::string_view Shown(const char* bytes, std::size_t count);
  // The line end that puts the terminal's cursor at the start of a line of
  // its own after the run, where the run's last output left a row open;
  // empty otherwise, and at every call after the first (the end of the run,
  // or the handler of a signal that ends it: async-signal-safe).
  std::string_view TakeEndingLineEnd();

 private:
  static bool IsTerminal(int fd);
  // Puts standard input, the teletype, into its line mode if it was found
  // out of it, and keeps what was found.
  void TakeLineMode();

  const bool typeIsTeletype_;
  const bool readsInput_;
  const bool showsEntries_;
  const bool writesOutput_;
  const bool breakHeld_;
  const int standardInput_;
  // The settings as found, while the run's line mode is in force in their
  // place; read by the signal handlers, so they are kept before the change
  // is made.
  termios found_{};
  std::atomic<bool> lineModeHeld_{false};
  std::atomic<bool> ended_{false};
  TeletypeEcho echo_;
};

}  // namespace valscope
