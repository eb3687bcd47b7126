// The line editor: reads one line at the keyboard with editing keys, or from
// redirected standard input (RedirectedInput) a byte at a time, where the
// control bytes act as the same editing commands.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/os2/Os2Services.h"
#include "runtime/ErrorSink.h"
#include "runtime/frame/FrameState.h"
#include "runtime/input/KeyEvent.h"
#include "runtime/input/RedirectedInput.h"
#include "runtime/output/ConsoleDevice.h"

namespace valscope {

constexpr std::uint8_t TYPE_AHEAD_MAX = 16;

class LineEditor {
 public:
  // console: echo, cursor and key line. os: the keyboard and redirected
  // standard input. facts: whether there is a keyboard, and whether it is an
  // enhanced one. breaks: Ctrl+C. errors: ErrorCodes 62 and 68.
  LineEditor(ConsoleDevice& console, Os2Services& os, const ProcessFacts& facts,
             BreakReport& breaks, ErrorSink& errors)
      : console_(console), os_(os), facts_(facts), breaks_(breaks), errors_(errors), input_(os) {}

  // Fills the line buffer with a complete line.
  void ReadLine();

  const std::uint8_t* Line() const { return line_; }
  std::uint16_t Length() const { return length_; }
  std::uint16_t Position() const { return position_; }
  bool InsertMode() const { return insert_; }

 private:
  struct KeyAction;
  static const KeyAction& ActionFor(KeyEvent event);

  // Out of line, so that a line that comes whole costs ReadLine's callers
  // the short part of it alone.
  [[gnu::noinline]] void ReadLineByEvents(bool cursorOps, bool keyboard);
  bool EchoHidden() const;
  bool CursorOps() const;
  KeyEvent ReadKey(bool wait);
  KeyEvent ReadRedirected();
  bool TakeWholeLine(bool& rawPrefix);
  void TakeTypedRun();
  void Act(KeyEvent event);

  void EchoChar(std::uint8_t c);
  void EchoRun(const std::uint8_t* p, std::uint16_t n);
  [[gnu::noinline]] void EchoEachChar(const std::uint8_t* p, std::uint16_t n);
  void CursorLeft();
  // At the right edge the character under the cursor is shown there; out of
  // line, so that the usual test alone needs no frame.
  void ShowWrapPosition() {
    if (console_.GetScreenColumn() == console_.GetWidth()) ShowCharacterAtWrap();
  }
  [[gnu::noinline]] void ShowCharacterAtWrap();
  void AddTypeAhead(std::uint8_t c);
  void FlushTypeAhead();
  void Insert(const std::uint8_t* chars, std::uint16_t n);
  void RecordRedraw();
  void Redraw();
  void Delete(std::uint16_t at);

  void WordLeft();
  void WordRight();
  void Left();
  void Right();
  void ToStart();
  void ToEnd();
  void Backspace();
  void DeleteUnderCursor();
  void Tab();
  void EraseToEnd();
  void EraseLine();
  void SwitchInsertMode();
  void ToggleKeyLine();
  void Beep();
  void Nothing() {}
  void EndOfLine();
  void EndWholeLine(bool rawPrefix);
  [[noreturn]] void Break();
  [[noreturn]] void EndOfInput();

  ConsoleDevice& console_;
  Os2Services& os_;
  const ProcessFacts& facts_;
  BreakReport& breaks_;
  ErrorSink& errors_;
  std::uint8_t line_[LINE_MAX_LENGTH + 1] = {};
  std::uint16_t length_ = 0;
  std::uint16_t position_ = 0;
  bool insert_ = false;
  bool done_ = false;
  std::uint8_t typeAhead_[TYPE_AHEAD_MAX] = {};
  std::uint8_t typeAheadCount_ = 0;
  std::uint16_t redrawFrom_ = 0;
  std::uint16_t redrawPosition_ = 0;
  std::uint16_t redrawLength_ = 0;
  std::optional<KeyEvent> savedKey_;
  RedirectedInput input_;
};

}  // namespace valscope
