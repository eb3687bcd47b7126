// The line editor: reads one line at the keyboard with editing keys, or from
// redirected standard input a byte at a time, where the control bytes act as
// the same editing commands.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/input/KeyEvent.h"

namespace valscope {

class Runtime;

// The longest line (POSIX already names a macro LINE_MAX).
constexpr std::uint16_t LINE_MAX_LENGTH = 255;
constexpr std::uint8_t TYPE_AHEAD_MAX = 16;

class LineEditor {
 public:
  explicit LineEditor(Runtime& rt) : rt_(rt) {}

  // Fills the line buffer with a complete line.
  void ReadLine();

  const std::uint8_t* Line() const { return line_; }
  std::uint16_t Length() const { return length_; }
  std::uint16_t Position() const { return position_; }
  bool InsertMode() const { return insert_; }

 private:
  bool CursorOps() const;
  KeyEvent ReadKey(bool wait);
  KeyEvent ReadRedirected();
  void Act(KeyEvent event);
  void EditAction(std::uint8_t code);

  void EchoChar(std::uint8_t c);
  void CursorLeft();
  void ShowWrapPosition();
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
  void EndOfLine();
  [[noreturn]] void Break();
  [[noreturn]] void EndOfInput();

  Runtime& rt_;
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
  bool lastByteWasCarriageReturn_ = false;
};

}  // namespace valscope
