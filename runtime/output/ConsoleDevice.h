// The console device: writes each character to the text screen through the
// video services, or to redirected standard output, and keeps the console's
// output position.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/ByteSearch.h"
#include "platform/os2/Os2Services.h"
#include "runtime/ErrorSink.h"
#include "runtime/Types.h"
#include "runtime/frame/FrameState.h"
#include "runtime/output/ConsoleState.h"
#include "runtime/output/ScreenControl.h"

namespace valscope {

// What the console device needs from the screen mode: the mode reset at the
// first screen use, and the key line, which control code 12 redraws and
// control code 21 switches. The screen mode implements it, so the screen mode
// depends on the device and not the other way round.
class ConsoleScreenMode {
 public:
  virtual void ResetScreenMode() = 0;
  virtual void RedrawKeyLine() = 0;
  virtual void ToggleKeyLine() = 0;

 protected:
  ~ConsoleScreenMode() = default;
};

class ConsoleDevice {
 public:
  // facts: whether the process has a screen at all. errors: ErrorCode 68 for
  // the first screen use without one.
  ConsoleDevice(Os2Services& os, const ProcessFacts& facts, ErrorSink& errors,
                ConsoleScreenMode& screenMode)
      : os_(os), facts_(facts), errors_(errors), screenMode_(screenMode) {}

  // The record, to read; it changes only through the operations below.
  const ConsoleState& State() const { return state_; }
  ConsolePosition Position() const { return {state_.row, state_.column}; }

  // The output device operations.
  std::uint8_t GetColumn() const {
    return static_cast<std::uint8_t>(
        (state_.Has(OutputRedirected) ? state_.stdoutColumn : state_.column) - 1);
  }
  std::uint8_t GetWidth() const { return state_.width; }
  void NewLine() {
    if (BoundForStandardOutput()) {
      EmitLineEnd();
    } else {
      WriteChar(SCREEN_CARRIAGE_RETURN);
    }
  }

  // The doors for writing, by what the caller has. Each decides its own fast
  // cases: the common one of a batch run, redirected standard output, is the
  // bytes stored and the column moved by their count, inline.
  //
  // A character: shown, or acted on as a control character.
  void WriteChar(std::uint8_t c);
  // A string, or the first n bytes of it: the same as each of its
  // characters by WriteChar, and on the screen one write when the text fits
  // in the line and holds no control character.
  [[gnu::always_inline]] void WriteString(const StringDescriptor& s) { WriteString(s, s.length); }
  [[gnu::always_inline]] void WriteString(const StringDescriptor& s, std::uint16_t n) {
    // A short text whose page allows it is read as one padded run: one
    // vector test and one store, inline (for a string constant in whole
    // aligned words, base/PaddedText.h, the compiler works both tests out,
    // and the store is all that is left); any other text goes on out of
    // line. No text writes nothing anywhere.
    if (n == 0) return;
    if (BoundForStandardOutput() && n <= kPaddedRunMax && PaddedReadStaysInPage(s.text)) {
      const PaddedRun run = LoadPaddedRun(s.text);
      if (!PaddedRunHasControl(run, n)) {
        EmitPadded(run, s.text, n);
        return;
      }
    }
    WriteStringOnward(s, n);
  }
  // A text that holds no control character, at the start of a buffer of at
  // least kPaddedRunMax bytes (a number item's sign, digits and blank, a
  // finished input line): the same as WriteString, and on redirected output
  // with no test, since the text's making rules out what the test looks
  // for; a text of at most kPaddedRunMax bytes is one padded store. A caller
  // whose text is never longer than kLongest bytes says so, and a bound
  // within a padded run leaves the length untested.
  template <std::size_t kLongest = std::numeric_limits<std::uint16_t>::max()>
  [[gnu::always_inline]] void WriteText(const std::uint8_t* p, std::uint16_t n) {
    assert(n <= kLongest);
    if (BoundForStandardOutput()) {
      if (kLongest <= kPaddedRunMax || n <= kPaddedRunMax) {
        EmitPadded(LoadPaddedRun(p), p, n);
        return;
      }
      if (n <= kStandardOutputRun) {
        EmitText(p, n);
        return;
      }
    }
    WriteStringOnward(StringDescriptor{n, p}, n);
  }
  // A run of bytes: each as WriteChar would take it, in one piece where the
  // raw prefix plays no part.
  void WriteBytes(const std::uint8_t* p, std::uint16_t n);

  void ConsoleEndInputLine();
  std::uint8_t GetScreenColumn() const { return static_cast<std::uint8_t>(state_.column - 1); }
  // One row down at column 1, without scrolling; false at the view bottom.
  bool NextRow();
  // Stores the position without touching the screen.
  void SetPosition(ConsolePosition position);
  // Stores the position and puts the hidden cursor there.
  void PlaceCursor(std::uint8_t row, std::uint8_t column);
  void SetCursor(CursorShapeSet shape);
  void HideCursor() { SetCursor(HIDDEN_CURSOR); }
  void ShowCursor() { SetCursor({state_.normalCursor.start, state_.normalCursor.end, true}); }
  void ShowInsertCursor() { SetCursor({state_.insertCursor.start, state_.insertCursor.end, true}); }
  void RefreshCursor();
  void Beep();
  // The first operation that changes the screen calls this.
  void EnsureScreen();

  // Start-up: which standard handles are not the console.
  void SetRedirection(bool input, bool output);

  // The line editor's echo and raw output (EditorEcho, EditorRaw), and its
  // switch of the key line (Ctrl+T), which control code 21 also does.
  void SetEditorEcho(bool on);
  void SetEditorRaw(bool on);
  // Both at once, in one change of the flags.
  void SetEditorEchoAndRaw(bool on) { state_.Put(EditorEcho | EditorRaw, on); }
  void ToggleKeyLine() { screenMode_.ToggleKeyLine(); }

  // Drawing the key line: from BeginKeyLine, which moves the position to the
  // start of the last row and returns the one before, to EndKeyLine, which
  // puts the cursor back there, control characters show as glyphs and
  // nothing goes to redirected output.
  ConsolePosition BeginKeyLine();
  void EndKeyLine(ConsolePosition back);

  // The screen mode's settings. AdoptTextMode takes a text mode's size and
  // fill attribute, with the view window above the last row and the text
  // attribute light grey on black. SetCursorLines sets the normal cursor;
  // the insert cursor ends on the same line.
  void AdoptTextMode(std::uint8_t width, std::uint8_t height, std::uint8_t fillAttr);
  void SetCursorLines(CursorLines normal);
  void ForgetCursorShape() { state_.shapeSet.reset(); }
  void SetResetPending(bool pending) { state_.resetPending = pending; }
  void MarkStartedOnLastRow() { state_.Set(StartedOnLastRow); }

 private:
  enum class Destination { Screen, StandardOutput, Nowhere };
  Destination DestinationOf() const;
  // The most bytes that one DosWrite of a run for standard output carries.
  static constexpr std::size_t kStandardOutputRun = 512;

  // Redirected output outside the editor's echo, raw output and the key line.
  bool BoundForStandardOutput() const {
    return (state_.flags & (OutputRedirected | EditorEcho | KeyLineBusy | EditorRaw)) ==
           OutputRedirected;
  }
  // WriteString's other cases: a long text, one with control characters,
  // and every destination but standard output.
  void WriteStringOnward(const StringDescriptor& s, std::uint16_t n);

  // The bytes for standard output. They move the column first and end with
  // the DosWrite, so that nothing waits for the write: its fast path is a few
  // stores. The column moves whether the write succeeds or not, as it always
  // did; on Linux a failed write to standard output ends the program. The
  // count that DosWrite reports is not used: it is a local of each write,
  // left for DosWrite to set, so that neither the inline front's store of it
  // nor a store before the call is left in the code.
  //
  // A line feed or a carriage return: CR LF, and the column back to the
  // first.
  void EmitLineEnd() {
    static constexpr std::uint8_t kLineEnd[2] = {SCREEN_CARRIAGE_RETURN, SCREEN_LINE_FEED};
    state_.stdoutColumn = 1;
    std::uint16_t written;
    os_.DosWrite(STDOUT_HANDLE, kLineEnd, sizeof kLineEnd, written);
  }
  // Text without control characters: its own bytes.
  void EmitText(const std::uint8_t* p, std::size_t n) {
    state_.stdoutColumn = static_cast<std::uint8_t>(state_.stdoutColumn + n);
    std::uint16_t written;
    os_.DosWrite(STDOUT_HANDLE, p, static_cast<std::uint16_t>(n), written);
  }
  // The same for a padded run of n bytes that are also at p.
  [[gnu::always_inline]] void EmitPadded(PaddedRun run, const std::uint8_t* p, std::uint16_t n) {
    state_.stdoutColumn = static_cast<std::uint8_t>(state_.stdoutColumn + n);
    std::uint16_t written;
    os_.DosWrite(STDOUT_HANDLE, run, p, n, written);
  }
  // Any run of characters, in one DosWrite: each character as its byte,
  // except that 0 writes nothing and a line feed and a carriage return are
  // both written as the two bytes CR LF. The column follows each character
  // as if it had been written alone.
  void EmitRun(const std::uint8_t* p, std::size_t n) {
    if (n <= kStandardOutputRun && !HasControlCharacter(p, n)) {
      EmitText(p, n);
    } else {
      EmitExpandedRun(p, n);
    }
  }
  [[gnu::noinline]] void EmitExpandedRun(const std::uint8_t* p, std::size_t n);

  // The screen.
  void ControlFunction(std::uint8_t code);
  void DrawGlyph(std::uint8_t c);
  void ScreenNewLine();
  void ScrollView();

  Os2Services& os_;
  const ProcessFacts& facts_;
  ErrorSink& errors_;
  ConsoleScreenMode& screenMode_;
  ConsoleState state_;
};

}  // namespace valscope
