#include "runtime/input/LineEditor.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "base/ByteSearch.h"
#include "platform/os2/TabWidth.h"
#include "runtime/Types.h"
#include "runtime/input/EditCodes.h"
#include "runtime/output/ScreenControl.h"

namespace valscope {
namespace {

// Blanks that cover the characters a line has lost.
constexpr auto kBlanks = [] {
  std::array<std::uint8_t, LINE_MAX_LENGTH> blanks{};
  blanks.fill(' ');
  return blanks;
}();

bool IsWordChar(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool kEndsInsert = true;
constexpr bool kKeepsInsert = false;

}  // namespace

// What the editor does with a key event that is no typed character: the soft
// keys and the refused keys by their kind, the edit codes by their code. The
// entries marked kEndsInsert switch insert mode off before their action.
struct LineEditor::KeyAction {
  KeyEvent::Kind kind;
  std::uint8_t code;  // the edit code; 0 for the other kinds
  bool endsInsertMode;
  void (LineEditor::*run)();
};

const LineEditor::KeyAction& LineEditor::ActionFor(KeyEvent event) {
  static constexpr KeyAction kActions[] = {
      // No soft key has a text in this program.
      {KeyEvent::SoftKey, 0, kKeepsInsert, &LineEditor::Nothing},
      {KeyEvent::Refused, 0, kKeepsInsert, &LineEditor::Beep},
      {KeyEvent::EditCode, EDIT_WORD_LEFT, kEndsInsert, &LineEditor::WordLeft},
      {KeyEvent::EditCode, EDIT_BREAK, kEndsInsert, &LineEditor::Break},
      {KeyEvent::EditCode, EDIT_ERASE_TO_END, kEndsInsert, &LineEditor::EraseToEnd},
      {KeyEvent::EditCode, EDIT_WORD_RIGHT, kEndsInsert, &LineEditor::WordRight},
      {KeyEvent::EditCode, EDIT_LINE_FEED, kEndsInsert, &LineEditor::Nothing},
      {KeyEvent::EditCode, EDIT_HOME, kEndsInsert, &LineEditor::ToStart},
      {KeyEvent::EditCode, EDIT_ENTER, kEndsInsert, &LineEditor::EndOfLine},
      {KeyEvent::EditCode, EDIT_END, kEndsInsert, &LineEditor::ToEnd},
      {KeyEvent::EditCode, EDIT_ERASE_LINE, kEndsInsert, &LineEditor::EraseLine},
      {KeyEvent::EditCode, EDIT_RIGHT, kEndsInsert, &LineEditor::Right},
      {KeyEvent::EditCode, EDIT_LEFT, kEndsInsert, &LineEditor::Left},
      {KeyEvent::EditCode, EDIT_BACKSPACE, kKeepsInsert, &LineEditor::Backspace},
      {KeyEvent::EditCode, EDIT_TAB, kKeepsInsert, &LineEditor::Tab},
      {KeyEvent::EditCode, EDIT_INSERT, kKeepsInsert, &LineEditor::SwitchInsertMode},
      {KeyEvent::EditCode, EDIT_KEY_LINE, kKeepsInsert, &LineEditor::ToggleKeyLine},
      {KeyEvent::EditCode, EDIT_DELETE, kKeepsInsert, &LineEditor::DeleteUnderCursor},
  };
  // The other edit codes (Ctrl+G, Ctrl+L, Ctrl+PgDn, Up, Down) sound the beep.
  static constexpr KeyAction kOtherEditCode{KeyEvent::EditCode, 0, kKeepsInsert, &LineEditor::Beep};
  for (const KeyAction& action : kActions) {
    if (action.kind == event.kind &&
        (event.kind != KeyEvent::EditCode || action.code == event.value))
      return action;
  }
  return kOtherEditCode;
}

// With both standard handles redirected the console sends the echo nowhere
// while the editor's echo is on; and since the echo doubles the raw prefix
// character, it leaves the console's prefix state as it found it. Such an
// echo is not made at all. (Nor are cursor moves, which need the screen.)
bool LineEditor::EchoHidden() const {
  constexpr std::uint8_t kHidden = InputRedirected | OutputRedirected | EditorEcho;
  const ConsoleState& st = console_.State();
  return (st.flags & kHidden) == kHidden && !st.prefixPending;
}

bool LineEditor::CursorOps() const {
  const ConsoleState& st = console_.State();
  return !(st.Has(InputRedirected) && st.Has(OutputRedirected));
}

void LineEditor::ReadLine() {
  length_ = position_ = 0;
  line_[0] = 0;
  insert_ = false;
  done_ = false;
  typeAheadCount_ = 0;
  console_.SetEditorEchoAndRaw(true);
  ShowWrapPosition();
  const bool cursorOps = CursorOps();
  const bool keyboard = !console_.State().Has(InputRedirected);
  bool rawPrefix = false;
  if (!keyboard && !cursorOps && TakeWholeLine(rawPrefix)) {
    EndWholeLine(rawPrefix);
    return;
  }
  ReadLineByEvents(cursorOps, keyboard);
}

// The line event by event: keys, or the bytes of redirected input.
void LineEditor::ReadLineByEvents(bool cursorOps, bool keyboard) {
  if (cursorOps) console_.HideCursor();
  while (!done_) {
    if (keyboard) {
      if (!savedKey_) {
        const KeyEvent waiting = ReadKey(false);
        if (waiting.kind != KeyEvent::None) savedKey_ = waiting;
      }
      if (!savedKey_) FlushTypeAhead();
    }
    if (cursorOps) insert_ ? console_.ShowInsertCursor() : console_.ShowCursor();
    if (!keyboard && !cursorOps) TakeTypedRun();
    const KeyEvent event = keyboard ? ReadKey(true) : ReadRedirected();
    if (cursorOps) console_.HideCursor();
    Act(event);
  }
  if (cursorOps) console_.RefreshCursor();
}

KeyEvent LineEditor::ReadKey(bool wait) {
  if (savedKey_) {
    const KeyEvent key = *savedKey_;
    savedKey_.reset();
    return key;
  }
  if (facts_.detached) errors_.Raise(ERR_NO_CONSOLE);
  for (;;) {
    KBDKEYINFO key;
    if (os_.KbdCharIn(key, wait ? KBD_WAIT : KBD_NO_WAIT, KBD_HANDLE) == ERROR_KBD_FOCUS) {
      os_.DosSleep(0);
      continue;
    }
    if (key.fbStatus == 0) {
      if (!wait) return KeyEvent{};
      continue;
    }
    const KeyEvent event = TranslateKey(key, facts_.enhancedKeyboard);
    if (event.kind == KeyEvent::Ignored && wait) continue;
    return event;
  }
}

KeyEvent LineEditor::ReadRedirected() {
  const std::optional<KeyEvent> event = input_.Next();
  if (!event) EndOfInput();
  return *event;
}

// A line of a batch run (both standard handles redirected) that comes whole
// in the next run is read straight into the line.
bool LineEditor::TakeWholeLine(bool& rawPrefix) {
  std::uint16_t typed = 0;
  switch (input_.TakeWholeLine(line_, typed, rawPrefix)) {
    case RedirectedInput::WholeLine::Taken:
      length_ = position_ = typed;
      return true;
    case RedirectedInput::WholeLine::End:
      EndOfInput();
    case RedirectedInput::WholeLine::NotWhole:
      break;
  }
  return false;
}

// The characters of redirected input that follow one another in the run
// read last join the waiting group at once, as one by one they would: each
// joins the group, which goes into the line whenever it already holds 16.
// (Without the screen on either side nothing is shown meanwhile.)
void LineEditor::TakeTypedRun() {
  while (input_.HasTyped()) {
    if (typeAheadCount_ == TYPE_AHEAD_MAX) FlushTypeAhead();
    typeAheadCount_ = static_cast<std::uint8_t>(
        typeAheadCount_ +
        input_.TakeTyped(typeAhead_ + typeAheadCount_,
                         static_cast<std::uint16_t>(TYPE_AHEAD_MAX - typeAheadCount_)));
  }
}

// A typed character joins the waiting group; every other event puts the
// group into the line first and then acts. Ignored keys do nothing at all.
void LineEditor::Act(KeyEvent event) {
  if (event.kind == KeyEvent::Character) {
    AddTypeAhead(event.value);
    return;
  }
  if (event.kind == KeyEvent::Ignored || event.kind == KeyEvent::None) return;
  FlushTypeAhead();
  const KeyAction& action = ActionFor(event);
  if (action.endsInsertMode) insert_ = false;
  (this->*action.run)();
}

// Under raw output the character 255 is the console's prefix; twice it is
// the character itself.
void LineEditor::EchoChar(std::uint8_t c) {
  if (EchoHidden()) return;
  console_.WriteChar(c);
  if (c == RAW_PREFIX) console_.WriteChar(c);
}

// EchoChar of each character in order; a run without the prefix character is
// handed to the console in one piece.
void LineEditor::EchoRun(const std::uint8_t* p, std::uint16_t n) {
  if (n == 0 || EchoHidden()) return;
  if (!HasByte(p, n, RAW_PREFIX)) {
    console_.WriteBytes(p, n);
    return;
  }
  EchoEachChar(p, n);
}

// Out of line: the rare run with the prefix character, whose loop would
// otherwise make every echo pay for a frame.
void LineEditor::EchoEachChar(const std::uint8_t* p, std::uint16_t n) {
  for (std::uint16_t i = 0; i < n; ++i) EchoChar(p[i]);
}

void LineEditor::CursorLeft() {
  if (!CursorOps()) return;
  const ConsolePosition at = console_.Position();
  if (at.column > 1)
    console_.PlaceCursor(at.row, static_cast<std::uint8_t>(at.column - 1));
  else if (at.row > 1)
    console_.PlaceCursor(static_cast<std::uint8_t>(at.row - 1), console_.GetWidth());
}

void LineEditor::ShowCharacterAtWrap() {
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
      console_.Beep();
      return;
    }
    std::memmove(line_ + position_ + n, line_ + position_, length_ - position_ + 1u);
    length_ = static_cast<std::uint16_t>(length_ + n);
  } else {
    const int beyond = n - (length_ - position_);
    if (beyond > 0) {
      if (length_ + beyond > LINE_MAX_LENGTH) {
        console_.Beep();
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
  if (EchoHidden()) return;  // every step of it moves or writes nothing
  for (std::uint16_t i = redrawFrom_; i < redrawPosition_; ++i) CursorLeft();
  if (redrawFrom_ < length_)
    EchoRun(line_ + redrawFrom_, static_cast<std::uint16_t>(length_ - redrawFrom_));
  if (redrawLength_ > length_) {
    const std::uint16_t lost = static_cast<std::uint16_t>(redrawLength_ - length_);
    EchoRun(kBlanks.data(), lost);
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
  Insert(kBlanks.data(), static_cast<std::uint16_t>(NextTabStop(position_) - position_));
}

void LineEditor::EraseToEnd() {
  RecordRedraw();
  length_ = position_;
  line_[length_] = 0;
  Redraw();
}

void LineEditor::EraseLine() {
  RecordRedraw();
  redrawFrom_ = 0;
  position_ = length_ = 0;
  line_[0] = 0;
  Redraw();
}

void LineEditor::SwitchInsertMode() {
  insert_ = !insert_;
}

void LineEditor::ToggleKeyLine() {
  console_.ToggleKeyLine();
}

void LineEditor::Beep() {
  console_.Beep();
}

void LineEditor::EndOfLine() {
  console_.SetEditorEcho(false);
  const ConsolePosition at = console_.Position();
  // With standard output redirected the whole line follows the prompt there:
  // the editor goes to the start without writing the tail after the cursor
  // (which would land in the output before the line), then to the end, whose
  // redraw writes the complete line.
  if (console_.State().Has(OutputRedirected)) position_ = 0;
  ToEnd();
  done_ = true;
  console_.SetPosition(at);
  console_.SetEditorRaw(false);
}

// EndOfLine for a line that TakeWholeLine took: one without control
// characters, with both standard handles redirected. Its redraw from the
// start writes the line as it is; and when neither the line holds the raw
// prefix character nor a prefix is pending (raw output then changes no
// character), raw output ends first and the line goes as a text that needs
// no test for control characters. The wrap position that the redraw shows
// at its end is the same with raw output or without: a blank, and no
// cursor move without the screen. rawPrefix: the line holds the prefix
// character, which TakeWholeLine finds out as it looks at the line.
void LineEditor::EndWholeLine(bool rawPrefix) {
  if (console_.State().prefixPending || rawPrefix) {
    EndOfLine();
    return;
  }
  console_.SetEditorEchoAndRaw(false);
  const ConsolePosition at = console_.Position();
  position_ = length_;
  static_assert(sizeof line_ >= kPaddedRunMax, "a short line is read as one padded run");
  if (length_ != 0) console_.WriteText(line_, length_);
  ShowWrapPosition();
  done_ = true;
  console_.SetPosition(at);
}

void LineEditor::Break() {
  console_.SetEditorEchoAndRaw(false);
  ToEnd();
  breaks_.ReportBreak();
  std::abort();  // the report does not return, whatever implements it
}

void LineEditor::EndOfInput() {
  console_.SetEditorEchoAndRaw(false);
  ToEnd();
  errors_.Raise(ERR_INPUT_PAST_END);
  std::abort();  // the report does not return, whatever implements it
}

}  // namespace valscope
