// The controlling terminal: its device, its size, its modes and the bytes
// typed at it. The settings found when it is opened are kept, and put back
// whenever this program has changed them and the program ends.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace valscope {

class Terminal {
 public:
  // Opens the terminal device for reading and writing; IsOpen() is false when
  // it cannot be opened or is no terminal.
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
  // it was (the screen is drawn with absolute positions).
  bool EnterRaw();
  // For the cursor position query before raw mode: no line editing and no
  // echo, so that the answer can be read and is not shown.
  void EnterQuiet();
  // Back from the quiet mode: raw mode when it was on, else the saved settings.
  void LeaveQuiet();
  // The settings found at the opening, when this program has changed them.
  void Restore();
  // The same with async-signal-safe calls only, for a handler that ends the
  // process.
  void RestoreFromSignal() const;

  // Reads what is typed, waiting up to timeoutMs (-1: without limit). Returns
  // the count read, 0 when nothing came in time. Sets hungUp when the
  // terminal has gone away.
  std::size_t Read(std::uint8_t* buffer, std::size_t size, int timeoutMs, bool& hungUp);
  // Discards what has been typed and not yet read.
  void DiscardInput();

 private:
  bool Apply(const termios& settings);

  int fd_ = -1;
  termios saved_{};
  bool raw_ = false;
  std::atomic<bool> changed_{false};
};

}  // namespace valscope
