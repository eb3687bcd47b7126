// The program's session with its terminal: the device, its capabilities from
// the terminfo entry of its type, the screen drawn on it, the keys typed at
// it, and the questions asked of it (where its cursor is, whether it offers
// the keyboard enhancement).
//
// A run whose standard input and output are both redirected leaves the
// terminal alone: nothing is asked, its settings stay as they are, and
// nothing is sent to it or read from it until the run draws on the screen or
// reads the keyboard. Every wait for an answer has a deadline, and an answer
// that comes after it is still taken as that answer, never as a key.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/posix/OutputChannel.h"
#include "platform/terminal/KeyDecoder.h"
#include "platform/terminal/PublishedBytes.h"
#include "platform/terminal/Terminal.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalRenderer.h"

namespace valscope {

struct TerminalSessionOptions {
  const char* path = "/dev/tty";  // nullptr: no terminal
  // TERM; unset: the VT100 subset that common terminals share.
  std::optional<std::string> type;
  // Standard input or output is the terminal: the session takes it at once.
  bool standardHandleIsTerminal = true;
  bool utf8 = true;  // the locale's character set is UTF-8
  // For a session left alone: takes the locale's character set for the
  // process and says whether it is UTF-8, called in place of utf8 when the
  // terminal is first used (a run that never uses it leaves the locale as
  // it is). Nothing: utf8 as given.
  bool (*adoptCharacterSet)() = nullptr;
  // Standard output's reader may write to the terminal too (a pipe to tee):
  // the screen follows the terminal's cursor.
  bool sharedWithReader = false;
  // Stops the process, once the terminal has been given back, and returns
  // when it is continued; nothing: a stop is never noted.
  void (*stopProcess)() = nullptr;
};

class TerminalSession {
 public:
  explicit TerminalSession(const TerminalSessionOptions& options);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // There is a terminal that can be the screen (it opened, and its entry has
  // cursor addressing). A session left alone reads the entry here, at the
  // first question.
  bool IsScreen() {
    ReadEntry();
    return renderer_.has_value();
  }
  int Fd() const { return terminal_.Fd(); }
  // The terminal's type has no cursor addressing (TERM=dumb and its kin): a
  // terminal of that type is a teletype, never the screen. Known from the
  // start when a standard handle is the terminal (the only case where a
  // teletype is used); false for a session left alone.
  bool TypeIsTeletype() const { return typeIsTeletype_; }
  TerminalRenderer& Renderer() { return *renderer_; }
  const TerminalRenderer& Renderer() const { return *renderer_; }

  // Called before each screen operation: a stop asked for is taken there
  // when every row the run has shown is whole (see TakeStop), else at the
  // next such point or wait; after a change of the window's size the rows
  // the run owns are repainted where the terminal has moved them; after a
  // continue the run goes on from the terminal's cursor.
  void CheckWindow();
  // Waits for the time, taking the stops asked for meanwhile.
  void Sleep(int milliseconds);
  // Waits until the descriptor can be read (standard input before a refill
  // that may block), taking the stops asked for while it waits.
  void AwaitReadable(int fd);
  // Others write to the terminal too (standard output's reader): the
  // screen's cursor row is shown where the terminal's cursor is now.
  void FollowCursor();
  // Asks where the terminal's cursor is and tells the renderer, before it
  // has drawn anything.
  void AskCursorForTheRenderer();
  // Hands what the renderer has drawn to the terminal's output.
  void SendDrawn();
  // Writes all the terminal's output, with its cursor placed and shown.
  void Flush();

  // Asks the terminal where its cursor is; nothing when it does not answer
  // in time, or when the session does not ask (the terminal is left alone,
  // or its entry has no such question).
  std::optional<CursorPosition> AskCursorPosition();
  // The keyboard in binary mode (raw), taken at once or, when the terminal is
  // left alone, at the first read of a key.
  bool SetBinaryMode();
  // The next key; with wait, waits for one (drawing anew after a continue or
  // a change of size meanwhile). Nothing, and HungUp() true, when the
  // terminal has gone away.
  std::optional<KBDKEYINFO> ReadKey(bool wait);
  // Drops the keys typed ahead, when the keyboard is the program's.
  void DiscardKeys();
  // Whether the run uses the terminal: a standard handle is the terminal, or
  // the run has drawn on it or read its keyboard.
  bool TakenForUse() const {
    return !leftAlone_ || keyboardTaken_ || (renderer_ && renderer_->HasDrawn());
  }

  // The end of the run: the screen's ending written (the cursor at the start
  // of an empty line below what the run showed), then the settings given
  // back. Nothing is sent when nothing was drawn. Idempotent.
  void End();

  // For the signal handlers (async-signal-safe): the same ending before the
  // process ends, from what was prepared at the last flush; a stop asked for
  // noted when the run holds the terminal (true; false: nothing to give
  // back, the process may stop at once); a continue and a change of the
  // window's size noted.
  void EndFromSignal() const;
  bool StopFromSignal();
  void ContinueFromSignal() { terminal_.NoteContinue(); }
  void WindowChangedFromSignal() { terminal_.ResizeFromSignal(); }

  // The terminal has gone away (end of file or an error on reading).
  bool HungUp() const { return hungUp_; }
  // For a terminal that has gone away: the run ends without sending it
  // anything more or touching its settings; End and the signal endings do
  // nothing after this.
  void Abandon() { ended_.store(true); }

 private:
  // The capabilities of the terminal's type, read once (nothing without a
  // terminal, or not yet for a session left alone); the terminal is opened
  // when they can make it the screen (or, left alone, when their reading is
  // put off).
  TerminalSession(const TerminalSessionOptions& options,
                  std::optional<TerminalCapabilities> capabilities);
  // The screen made from the capabilities, on the open terminal.
  void MakeScreen(TerminalCapabilities capabilities);
  // For a session left alone: the entry read and the screen made, once,
  // before the first use of either (a run that never draws on the terminal
  // or reads it never reads the entry).
  void ReadEntry() {
    if (entryPutOff_) ReadPutOffEntry();
  }
  void ReadPutOffEntry();
  // The cursor position question, asked at any time of the run.
  std::optional<CursorPosition> AskCursorAgain();
  // Where the cursor stops when sent beyond the screen's last cell: the
  // screen's size as the terminal has it; the cursor is put back after it.
  std::optional<CursorPosition> AskFarthestCell(CursorPosition back);
  // Reads keys until no change of the window's size has come for a moment.
  void AwaitLastResize();
  void TakeKeyboard();
  void AskKeyboardEnhancement();
  // Reads the terminal's bytes into the key decoder until the deadline at
  // most; false when none came.
  bool ReadKeys(const Deadline& deadline);
  bool WaitForRestOfKey();
  void PrepareSignalEnding();
  void PrepareGeneralEnding();
  void WriteSignalEnding() const;

  // Where a stop asked for may be taken: before a screen operation, and
  // while keys typed ahead are read, only between two rows; in a wait that
  // blocks anywhere (the row being edited is drawn again after the
  // continue).
  enum class StopPoint { BetweenRows, Anywhere };
  void CheckWindow(StopPoint point);
  // The screen's cursor stands at the start of a row that holds nothing
  // yet (or nothing is drawn): no row the run has shown is unfinished.
  bool BetweenRows() const;
  // When a stop has been asked for: what was drawn and collected is written
  // whole, then the ending (the cursor at the start of an empty line below
  // what the run showed), the settings are given back and the process
  // stops. On continue the run's mode is taken again; the screen follows at
  // the next CheckWindow.
  void TakeStop();
  // Waits until the descriptor (none when negative) can be read or the
  // deadline passes, taking a stop that comes meanwhile.
  void AwaitTakingStops(int fd, const Deadline& deadline);
  // CheckWindow's work after a continue or a change of the window's size.
  void FollowWindow();

  Terminal terminal_;
  OutputChannel output_;
  void (*const stopProcess_)();
  std::optional<TerminalRenderer> renderer_;  // when the terminal can be the screen
  KeyDecoder keys_;
  const bool leftAlone_;  // neither standard handle is the terminal
  const bool typeIsTeletype_;
  // What the screen is made with when its entry is read late.
  std::optional<std::string> type_;
  bool utf8_;
  bool (*const adoptCharacterSet_)();
  bool sharedWithReader_;
  bool entryPutOff_;
  bool binaryWanted_ = false;
  bool keyboardTaken_ = false;
  bool enhancementAsked_ = false;
  // The general ending resets the cursor's style (insert mode's was sent).
  bool generalEndingResetsStyle_ = false;
  std::atomic<bool> ended_{false};
  bool hungUp_ = false;
  // The endings that a signal handler writes: the exact one, prepared at
  // each flush, when nothing has been drawn since; else the general one,
  // which only leaves what was drawn behind on a row of its own.
  PublishedBytes<2048> exactEnding_;
  PublishedBytes<512> generalEnding_;
};

}  // namespace valscope
