#include "runtime/input/LineEditor.h"

#include <cstring>

#include "runtime/Runtime.h"
#include "runtime/Types.h"

namespace valscope {
namespace {

bool IsWordChar(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Edit codes that end insert mode before their action.
bool EndsInsertMode(std::uint8_t code) {
  switch (code) {
    case 2:
    case 3:
    case 5:
    case 6:
    case 10:
    case 11:
    case 13:
    case 14:
    case 21:
    case 28:
    case 29:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool LineEditor::CursorOps() const {
  const ConsoleState& st = rt_.console.state;
  return !(st.Has(InputRedirected) && st.Has(OutputRedirected));
}

void LineEditor::ReadLine() {
  ConsoleDevice& console = rt_.console;
  length_ = position_ = 0;
  line_[0] = 0;
  insert_ = false;
  done_ = false;
  typeAheadCount_ = 0;
  console.state.Set(EditorEcho | EditorRaw);
  ShowWrapPosition();
  const bool cursorOps = CursorOps();
  const bool keyboard = !console.state.Has(InputRedirected);
  if (cursorOps) console.HideCursor();
  while (!done_) {
    if (keyboard) {
      if (!savedKey_) {
        const KeyEvent waiting = ReadKey(false);
        if (waiting.kind != KeyEvent::None) savedKey_ = waiting;
      }
      if (!savedKey_) FlushTypeAhead();
    }
    if (cursorOps) insert_ ? console.ShowInsertCursor() : console.ShowCursor();
    const KeyEvent event = keyboard ? ReadKey(true) : ReadRedirected();
    if (cursorOps) console.HideCursor();
    Act(event);
  }
  if (cursorOps) console.RefreshCursor();
}

KeyEvent LineEditor::ReadKey(bool wait) {
  if (savedKey_) {
    const KeyEvent key = *savedKey_;
    savedKey_.reset();
    return key;
  }
  if (rt_.frame.detached) rt_.Raise(ERR_NO_CONSOLE);
  for (;;) {
    KBDKEYINFO key;
    if (rt_.os.KbdCharIn(key, wait ? 0 : 1, 0) == ERROR_KBD_FOCUS) {
      rt_.os.DosSleep(0);
      continue;
    }
    if (key.fbStatus == 0) {
      if (!wait) return KeyEvent{};
      continue;
    }
    const KeyEvent event = TranslateKey(key, rt_.frame.enhancedKeyboard);
    if (event.kind == KeyEvent::Ignored && wait) continue;
    return event;
  }
}

// One byte of redirected input. A line feed that does not follow a carriage
// return ends the line as a carriage return does, so that text with Unix line
// ends reads line by line; after a carriage return it does nothing.
KeyEvent LineEditor::ReadRedirected() {
  std::uint8_t byte = 0;
  std::uint16_t read = 0;
  rt_.os.DosRead(0, &byte, 1, read);
  if (read == 0) EndOfInput();
  const bool afterCarriageReturn = lastByteWasCarriageReturn_;
  lastByteWasCarriageReturn_ = byte == 13;
  if (byte == 10 && !afterCarriageReturn) return KeyEvent{KeyEvent::EditCode, 13};
  return TranslateByte(byte);
}

void LineEditor::Act(KeyEvent event) {
  switch (event.kind) {
    case KeyEvent::Character:
      AddTypeAhead(event.value);
      break;
    case KeyEvent::SoftKey:
      FlushTypeAhead();
      break;
    case KeyEvent::Refused:
      FlushTypeAhead();
      rt_.console.Beep();
      break;
    case KeyEvent::EditCode:
      FlushTypeAhead();
      if (EndsInsertMode(event.value)) insert_ = false;
      EditAction(event.value);
      break;
    case KeyEvent::Ignored:
    case KeyEvent::None:
      break;
  }
}

void LineEditor::EditAction(std::uint8_t code) {
  switch (code) {
    case 2:
      WordLeft();
      break;
    case 3:
      Break();
    case 5:
      RecordRedraw();
      length_ = position_;
      line_[length_] = 0;
      Redraw();
      break;
    case 6:
      WordRight();
      break;
    case 10:
      break;
    case 11:
      ToStart();
      break;
    case 13:
      EndOfLine();
      break;
    case 14:
      ToEnd();
      break;
    case 21:
      RecordRedraw();
      redrawFrom_ = 0;
      position_ = length_ = 0;
      line_[0] = 0;
      Redraw();
      break;
    case 28:
      Right();
      break;
    case 29:
      Left();
      break;
    case 8:
      Backspace();
      break;
    case 9:
      Tab();
      break;
    case 18:
      insert_ = !insert_;
      break;
    case 20:
      rt_.screen.ToggleKeyLine();
      break;
    case 127:
      DeleteUnderCursor();
      break;
    default:
      rt_.console.Beep();
      break;
  }
}

void LineEditor::EchoChar(std::uint8_t c) {
  rt_.console.WriteChar(c);
  if (c == 0xFF) rt_.console.WriteChar(c);
}

void LineEditor::CursorLeft() {
  if (!CursorOps()) return;
  ConsoleState& st = rt_.console.state;
  if (st.column > 1)
    rt_.console.PlaceCursor(st.row, static_cast<std::uint8_t>(st.column - 1));
  else if (st.row > 1)
    rt_.console.PlaceCursor(static_cast<std::uint8_t>(st.row - 1), st.width);
}

void LineEditor::ShowWrapPosition() {
  if (rt_.console.GetScreenColumn() != rt_.console.state.width) return;
  EchoChar(position_ < length_ ? line_[position_] : ' ');
  CursorLeft();
}

void LineEditor::AddTypeAhead(std::uint8_t c) {
  if (typeAheadCount_ == TYPE_AHEAD_MAX) FlushTypeAhead();
  typeAhead_[typeAheadCount_++] = c;
}

void LineEditor::FlushTypeAhead() {
  if (typeAheadCount_ == 0) return;
  Insert(typeAhead_, typeAheadCount_);
  typeAheadCount_ = 0;
}

void LineEditor::Insert(const std::uint8_t* chars, std::uint16_t n) {
  RecordRedraw();
  if (insert_) {
    if (length_ + n > LINE_MAX_LENGTH) {
      rt_.console.Beep();
      return;
    }
    std::memmove(line_ + position_ + n, line_ + position_, length_ - position_ + 1u);
    length_ = static_cast<std::uint16_t>(length_ + n);
  } else {
    const int beyond = n - (length_ - position_);
    if (beyond > 0) {
      if (length_ + beyond > LINE_MAX_LENGTH) {
        rt_.console.Beep();
        return;
      }
      std::memset(line_ + length_, ' ', static_cast<std::size_t>(beyond));
      length_ = static_cast<std::uint16_t>(length_ + beyond);
      line_[length_] = 0;
    }
  }
  std::memcpy(line_ + position_, chars, n);
  position_ = static_cast<std::uint16_t>(position_ + n);
  Redraw();
}

void LineEditor::RecordRedraw() {
  redrawFrom_ = position_;
  redrawPosition_ = position_;
  redrawLength_ = length_;
}

void LineEditor::Redraw() {
  for (std::uint16_t i = redrawFrom_; i < redrawPosition_; ++i) CursorLeft();
  for (std::uint16_t i = redrawFrom_; i < length_; ++i) EchoChar(line_[i]);
  if (redrawLength_ > length_) {
    const std::uint16_t lost = static_cast<std::uint16_t>(redrawLength_ - length_);
    for (std::uint16_t i = 0; i < lost; ++i) EchoChar(' ');
    for (std::uint16_t i = 0; i < lost; ++i) CursorLeft();
  }
  if (position_ < length_) {
    for (std::uint16_t i = position_; i < length_; ++i) CursorLeft();
  } else {
    ShowWrapPosition();
  }
}

void LineEditor::Delete(std::uint16_t at) {
  redrawFrom_ = at;
  std::memmove(line_ + at, line_ + at + 1, length_ - at);
  --length_;
}

void LineEditor::WordLeft() {
  std::uint16_t target = position_;
  while (target > 0 && !IsWordChar(line_[target - 1])) --target;
  while (target > 0 && IsWordChar(line_[target - 1])) --target;
  while (position_ > target) Left();
}

void LineEditor::WordRight() {
  std::uint16_t target = position_;
  while (target < length_ && IsWordChar(line_[target])) ++target;
  while (target < length_ && !IsWordChar(line_[target])) ++target;
  while (position_ < target) Right();
}

void LineEditor::Left() {
  if (position_ == 0) return;
  CursorLeft();
  --position_;
}

void LineEditor::Right() {
  if (position_ == length_) {
    AddTypeAhead(' ');
    return;
  }
  EchoChar(line_[position_]);
  ++position_;
  ShowWrapPosition();
}

void LineEditor::ToStart() {
  RecordRedraw();
  position_ = 0;
  Redraw();
}

void LineEditor::ToEnd() {
  RecordRedraw();
  position_ = length_;
  Redraw();
}

void LineEditor::Backspace() {
  RecordRedraw();
  if (position_ > 0) {
    --position_;
    Delete(position_);
  } else if (length_ > 0) {
    Delete(0);
  } else {
    return;
  }
  Redraw();
}

void LineEditor::DeleteUnderCursor() {
  if (position_ >= length_) return;
  RecordRedraw();
  Delete(position_);
  Redraw();
}

void LineEditor::Tab() {
  const std::uint8_t blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  Insert(blanks, static_cast<std::uint16_t>(8 - position_ % 8));
}

void LineEditor::EndOfLine() {
  ConsoleState& st = rt_.console.state;
  st.Clear(EditorEcho);
  const std::uint8_t row = st.row, column = st.column;
  // With standard output redirected the whole line follows the prompt there:
  // the editor goes to the start without writing the tail after the cursor
  // (which would land in the output before the line), then to the end, whose
  // redraw writes the complete line.
  if (st.Has(OutputRedirected)) position_ = 0;
  ToEnd();
  done_ = true;
  st.row = row;
  st.column = column;
  st.Clear(EditorRaw);
}

void LineEditor::Break() {
  rt_.console.state.Clear(EditorEcho | EditorRaw);
  ToEnd();
  rt_.errors.ReportBreak();
}

void LineEditor::EndOfInput() {
  rt_.console.state.Clear(EditorEcho | EditorRaw);
  ToEnd();
  rt_.Raise(ERR_INPUT_PAST_END);
}

}  // namespace valscope
