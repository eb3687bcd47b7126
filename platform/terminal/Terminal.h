// The controlling terminal: its device, its size, its modes and the bytes
// typed at it. The settings found when it is opened are kept, and put back
// whenever this program has changed them and the program ends or is stopped.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/terminal/Deadline.h"

namespace valscope {

class Terminal {
 public:
  // Opens the terminal device for reading and writing, without blocking, so
  // that no read can wait past its deadline; IsOpen() is false when it cannot
  // be opened or is no terminal.
  explicit Terminal(const char* path);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // The window size; 80 x 25 when the terminal reports none.
  void Size(std::uint16_t& columns, std::uint16_t& rows) const;

  // Raw mode: no line editing, echo, signal keys, flow control or CR to LF
  // mapping, so every key arrives as its bytes. Output processing stays as
  // it was, but a line feed is sent as one byte, without a carriage return
  // added (the screen returns the carriage itself where it needs to).
  bool EnterRaw();
  // Others write to the terminal while this program holds it (standard
  // output's reader): their line feeds keep the carriage return the found
  // settings add. Asked before a mode is taken.
  void KeepLineEnds();
  // For the cursor position query before raw mode: the input settings of
  // raw mode, so that the answer can be read and is not shown, also when it
  // comes late, and the keys typed meanwhile arrive as they would at the
  // prompt (Enter as CR, Ctrl+S, Ctrl+Q, Ctrl+Z and Ctrl+C as their bytes).
  // The mode stays until raw mode or Restore.
  void EnterQuiet();
  // The settings found at the opening, when this program has changed them,
  // and the keyboard enhancement taken back.
  void Restore();
  // The same with async-signal-safe calls only, for a handler that ends the
  // process.
  void RestoreFromSignal() const;

  // Turns on the progressive keyboard enhancement "disambiguate escape codes"
  // (the terminal has said that it offers it); Restore takes it back.
  void PushKeyboardEnhancement();

  // Whether this program has changed the terminal's settings; a signal
  // handler may ask.
  bool Changed() const { return changed_.load(); }

  // For a stop: the enhancement taken back and the settings found, as
  // Restore does, but remembered, so that Resume puts this program's mode
  // back.
  void Suspend();
  // After a continue (whoever stopped the process): this program's mode
  // again, since the shell may have set its own meanwhile, and the
  // enhancement when Suspend took it away. Out of line: it runs only after a
  // continue, and inlined into its one caller it grew the program enough to
  // change the optimiser's choices on the batch path (14 instructions a line).
  [[gnu::noinline]] void Resume();

  // For the handler of SIGTSTP: a stop is asked for; noted, and a wait in
  // Read or Await ended. Async-signal-safe.
  void NoteStop();
  // True once after each stop asked for.
  bool TakeStop() { return stop_.exchange(false); }
  bool StopAsked() const { return stop_.load(); }
  // For the handler of SIGCONT, and after the program's own stop: the
  // process goes on; noted, so that the screen can be drawn again, and a
  // wait in Read or Await ended. Async-signal-safe.
  void NoteContinue();
  // True once after each continue: the screen may have been written over.
  bool TakeContinued() { return continued_.exchange(false); }
  // For the handler of SIGWINCH: the window has changed size; noted, and a
  // wait in Read ended. Async-signal-safe.
  void ResizeFromSignal();
  // True once after each change of the window's size.
  bool TakeResized() { return resized_.exchange(false); }

  // Reads what is typed, waiting until the deadline at most. Returns the
  // count read, 0 when nothing came in time or a stop, a continue or a
  // change of the window's size (also one that came just before the wait)
  // ended the wait early. Sets hungUp when the terminal has gone away. The
  // bytes typed ahead, before this program took the terminal, are given as
  // the keys typed: where the found settings turned CR into LF, an LF among
  // them is the CR of Enter.
  std::size_t Read(std::span<std::uint8_t> buffer, const Deadline& deadline, bool& hungUp);
  // Waits until the descriptor (none when negative) can be read or the
  // deadline passes: true then; false when a stop, a continue or a change of
  // the window's size ended the wait early.
  bool Await(int fd, const Deadline& deadline);
  // Discards what has been typed and not yet read.
  void DiscardInput();

 private:
  enum class Mode { Found, Raw, Quiet };

  bool Apply(Mode mode);
  // Counts the bytes queued when the terminal is taken from the found
  // settings that were read under a CR to LF mapping.
  void CountTypeahead();
  // The LF bytes among the first of the bytes read that were queued before
  // the terminal was taken, as the CR that was typed.
  void RestoreTypedEnters(std::span<std::uint8_t> bytes);
  const termios& SettingsOf(Mode mode) const;
  void WriteSequence(std::string_view sequence) const;
  void Wake() const;

  int fd_ = -1;
  // The signal handlers write a byte here, so that a wait that begins just
  // after a handler ran still ends at once.
  int wake_[2] = {-1, -1};
  // The settings of each mode, fixed at the opening, so that a signal
  // handler can apply them without reading anything half-written.
  termios found_{};
  termios raw_{};
  termios quiet_{};
  // How many of the bytes still to be read were queued under the found
  // settings' CR to LF mapping.
  std::size_t typedAhead_ = 0;
  std::atomic<Mode> mode_{Mode::Found};
  std::atomic<bool> changed_{false};
  std::atomic<bool> enhanced_{false};
  std::atomic<bool> suspended_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> continued_{false};
  std::atomic<bool> resized_{false};
};

}  // namespace valscope
