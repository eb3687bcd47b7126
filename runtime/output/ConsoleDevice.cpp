/*
 * Routes text by the state flags to the video services, to DosWrite or to nowhere, and keeps a
 * separate column for standard output. Strings that cannot go out in one piece are broken down to
 * WriteChar, which either draws a glyph or hands the code to ControlFunction. Rows and columns are
 * stored from 1 and reduced by one for the Vio calls. Screen work passes through EnsureScreen,
 * which does the pending mode reset on first use; cursor changes go through SetCursor, which
 * remembers the shape last set.
 */
#include "runtime/output/ConsoleDevice.h"

#include <algorithm>

#include "platform/os2/TabWidth.h"

namespace valscope {
namespace {

// DosBeep takes hertz and milliseconds: a quarter of a second at 800 Hz.
constexpr std::uint16_t BEEP_FREQUENCY = 800;
constexpr std::uint16_t BEEP_DURATION = 250;

// The characters below 32 that act on the screen outside raw output.
bool IsScreenControl(std::uint8_t c) {
  // Backspace and the key line switch are not listed, although ControlFunction handles both:
  // written plainly they are drawn as glyphs, and they act only after the raw prefix in raw
  // output.
  switch (c) {
    case SCREEN_BELL:
    case SCREEN_TAB:
    case SCREEN_LINE_FEED:
    case SCREEN_VIEW_TOP:
    case SCREEN_CLEAR:
    case SCREEN_CARRIAGE_RETURN:
    case SCREEN_RIGHT:
    case SCREEN_LEFT:
    case SCREEN_UP:
    case SCREEN_DOWN:
      return true;
    default:
      return false;
  }
}

// While the key line is drawn, control characters show as these glyphs.
struct Substitute {
  std::uint8_t control;
  std::uint8_t glyph;
};
constexpr Substitute kKeyLineSubstitutes[] = {
    {SCREEN_BELL, GLYPH_NOTES},          {SCREEN_BACKSPACE, GLYPH_SQUARE},
    {SCREEN_TAB, GLYPH_ARROW_RIGHT},     {SCREEN_LINE_FEED, GLYPH_ARROW_LEFT},
    {SCREEN_VIEW_TOP, GLYPH_HOUSE},      {SCREEN_CLEAR, GLYPH_BAR},
    {SCREEN_RIGHT, GLYPH_POINTER_RIGHT}, {SCREEN_LEFT, GLYPH_POINTER_LEFT},
    {SCREEN_UP, GLYPH_ARROW_UP},         {SCREEN_DOWN, GLYPH_ARROW_DOWN},
};

// A carriage return needs no entry in the table, since WriteChar makes it act even while the key
// line is drawn.
std::uint8_t KeyLineSubstitute(std::uint8_t c) {
  for (const Substitute& s : kKeyLineSubstitutes)
    if (s.control == c) return s.glyph;
  return c;
}

}  // namespace

// The order of the tests matters: echo with keyboard input goes to the screen even while the key
// line is busy. What remains for Nowhere is echo of redirected input, and the key line drawn
// without echo.
ConsoleDevice::Destination ConsoleDevice::DestinationOf() const {
  if (!state_.Has(OutputRedirected)) return Destination::Screen;
  if (!state_.Has(EditorEcho) && !state_.Has(KeyLineBusy)) return Destination::StandardOutput;
  if (state_.Has(EditorEcho) && !state_.Has(InputRedirected)) return Destination::Screen;
  return Destination::Nowhere;
}

void ConsoleDevice::WriteChar(std::uint8_t c) {
  bool control = false;
  if (state_.Has(EditorRaw)) {
    // The pending flag outlives the call, so a prefix and its character may arrive in separate
    // writes. A doubled prefix leaves control false and is drawn as the prefix character itself.
    if (state_.prefixPending) {
      state_.prefixPending = false;
      control = c != RAW_PREFIX;
    } else if (c == RAW_PREFIX) {
      state_.prefixPending = true;
      return;
    }
  }
  if (c == SCREEN_CARRIAGE_RETURN) control = true;

  // The prefix state is settled before the destination is asked for, so a prefix sequence stays in
  // step even when its output goes nowhere.
  switch (DestinationOf()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput:
      if (c == SCREEN_LINE_FEED || c == SCREEN_CARRIAGE_RETURN) {
        EmitLineEnd();
      } else {
        EmitRun(&c, 1);
      }
      return;
    case Destination::Screen:
      break;
  }
  // Outside raw output and the key line, the screen control characters act.
  const bool acts =
      c < 32 && !state_.Has(KeyLineBusy) && !state_.Has(EditorRaw) && IsScreenControl(c);
  if (control || acts) {
    ControlFunction(c);
  } else if (c < 32 && state_.Has(KeyLineBusy)) {
    DrawGlyph(KeyLineSubstitute(c));
  } else {
    DrawGlyph(c);
  }
}

// A run with control characters: the text between them goes as it is, each
// line feed or carriage return as CR LF, and 0 not at all.
void ConsoleDevice::EmitExpandedRun(const std::uint8_t* p, std::size_t n) {
  std::uint16_t written = 0;
  std::uint8_t column = state_.stdoutColumn;
  std::size_t text = 0;  // the start of the text not yet written
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = p[i];
    const bool lineEnd = c == SCREEN_LINE_FEED || c == SCREEN_CARRIAGE_RETURN;
    // The third test splits long text: of 513 plain bytes, the first 512 go out when i is 512, and
    // byte 512 starts the next piece. It is not skipped, unlike a line end or a 0.
    if (lineEnd || c == 0 || i - text == kStandardOutputRun) {
      if (i > text)
        os_.DosWrite(STDOUT_HANDLE, p + text, static_cast<std::uint16_t>(i - text), written);
      text = lineEnd || c == 0 ? i + 1 : i;
      if (lineEnd) EmitLineEnd();
      if (c == 0) continue;
    }
    // The codes between line feed and carriage return also reset the column, though their bytes go
    // out unchanged as text.
    if (c >= SCREEN_LINE_FEED && c <= SCREEN_CARRIAGE_RETURN)
      column = 1;
    else if (c == SCREEN_TAB)  // a byte counted from 1: 0 is the column after 255
      column = static_cast<std::uint8_t>(NextTabStop(static_cast<std::uint8_t>(column - 1)) + 1);
    else
      column = static_cast<std::uint8_t>(column + 1);
  }
  if (n > text)
    os_.DosWrite(STDOUT_HANDLE, p + text, static_cast<std::uint16_t>(n - text), written);
  // EmitLineEnd has set the stored column along the way; the local count, which also covers the
  // text after the last line end, replaces it.
  state_.stdoutColumn = column;
}

void ConsoleDevice::ControlFunction(std::uint8_t code) {
  ConsoleState& st = state_;
  // Vertical moves are allowed only inside the view, so a position on the key line's row is not
  // carried into the view by a cursor code.
  const bool inView = st.row >= st.viewTop && st.row <= st.viewBottom;
  switch (code) {
    case SCREEN_BELL:
      Beep();
      break;
    case SCREEN_BACKSPACE:
      if (st.column > 1) {
        --st.column;
        EnsureScreen();
        const std::uint8_t blank = ' ';
        os_.VioWrtCharStrAtt(&blank, 1, st.row - 1, st.column - 1, st.textAttr, VIO_HANDLE);
      }
      break;
    case SCREEN_TAB: {
      // The text modes' widths (40, 80) are whole tab stops: the blanks end
      // on the row, and only the first can wrap, from beyond its end.
      const int from = st.column - 1;
      // The count is fixed before the first blank, because DrawGlyph moves the column that it is
      // worked out from.
      for (int blanks = NextTabStop(from) - from; blanks > 0; --blanks) DrawGlyph(' ');
      break;
    }
    case SCREEN_LINE_FEED:
    case SCREEN_CARRIAGE_RETURN:
      ScreenNewLine();
      break;
    case SCREEN_VIEW_TOP:
      st.row = st.viewTop;
      st.column = 1;
      break;
    case SCREEN_CLEAR: {
      EnsureScreen();
      const std::uint8_t fill[2] = {' ', st.fillAttr};
      os_.VioScrollUp(st.viewTop - 1, 0, st.viewBottom - 1, st.width - 1, VIO_CLEAR_LINES, fill,
                      VIO_HANDLE);
      screenMode_.RedrawKeyLine();
      st.row = st.viewTop;
      st.column = 1;
      break;
    }
    case SCREEN_KEY_LINE:
      screenMode_.ToggleKeyLine();
      break;
    case SCREEN_RIGHT:
      // With a width of 80, column 80 goes on to column 1 of the next row, but on the view's
      // bottom row it stays. Column 81, left by a glyph in the last cell, comes back to 80.
      if (st.column < st.width) {
        ++st.column;
      } else if (inView && st.row < st.viewBottom) {
        ++st.row;
        st.column = 1;
      } else {
        st.column = st.width;
      }
      break;
    case SCREEN_LEFT:
      if (st.column > 1) {
        --st.column;
      } else if (inView && st.row > st.viewTop) {
        --st.row;
        st.column = st.width;
      }
      break;
    case SCREEN_UP:
      if (inView && st.row > st.viewTop) --st.row;
      break;
    case SCREEN_DOWN:
      if (inView && st.row < st.viewBottom) ++st.row;
      break;
    default:
      return;  // not a control function: nothing at all
  }
  PlaceCursor(st.row, st.column);
}

void ConsoleDevice::DrawGlyph(std::uint8_t c) {
  // The wrap is put off until another glyph comes: one drawn in column 80 of 80 leaves column 81,
  // so filling the bottom row does not scroll by itself.
  if (state_.column > state_.width) ScreenNewLine();
  EnsureScreen();
  os_.VioWrtCharStrAtt(&c, 1, state_.row - 1, state_.column - 1, state_.textAttr, VIO_HANDLE);
  os_.VioSetCurPos(state_.row - 1, state_.column, VIO_HANDLE);
  ++state_.column;
  RefreshCursor();
}

void ConsoleDevice::WriteStringOnward(const StringDescriptor& s, std::uint16_t n) {
  if (n == 0) return;
  if (BoundForStandardOutput()) {
    EmitRun(s.text, n);
    return;
  }
  // At column 71 of 80, ten characters fit (70 + 10 = 80) and leave column 81 as DrawGlyph would;
  // eleven go one by one so that the last wraps.
  const bool fits = !state_.Has(OutputRedirected) && !state_.Has(EditorRaw) &&
                    !state_.Has(PrinterCopy) && state_.column - 1 + n <= state_.width &&
                    !HasControlCharacter(s.text, n);
  if (fits) {
    EnsureScreen();
    os_.VioWrtCharStrAtt(s.text, n, state_.row - 1, state_.column - 1, state_.textAttr, VIO_HANDLE);
    os_.VioSetCurPos(state_.row - 1, static_cast<std::uint16_t>(state_.column - 1 + n), VIO_HANDLE);
    state_.column = static_cast<std::uint8_t>(state_.column + n);
    RefreshCursor();
    return;
  }
  WriteBytes(s.text, n);
}

void ConsoleDevice::WriteBytes(const std::uint8_t* p, std::uint16_t n) {
  // Away from the screen, WriteChar does the same for every character of a
  // run that the raw prefix plays no part in: standard output gets its bytes,
  // nowhere gets nothing. Such a run goes at once.
  const Destination destination = DestinationOf();
  if (destination != Destination::Screen &&
      (!state_.Has(EditorRaw) || (!state_.prefixPending && !HasByte(p, n, RAW_PREFIX)))) {
    if (destination == Destination::StandardOutput) EmitRun(p, n);
    return;
  }
  for (std::uint16_t i = 0; i < n; ++i) WriteChar(p[i]);
}

void ConsoleDevice::ConsoleEndInputLine() {
  NewLine();
  // With the input from the keyboard, the screen needs its own line end too. Clearing the flag for
  // a moment sends the second NewLine there; it must be set again afterwards, or later output
  // would miss the redirection.
  if (state_.Has(OutputRedirected) && !state_.Has(InputRedirected)) {
    state_.Clear(OutputRedirected);
    NewLine();
    state_.Set(OutputRedirected);
  }
}

bool ConsoleDevice::NextRow() {
  state_.column = 1;
  // From the last row the position is pulled up to the view bottom, which then reports false. With
  // height 25 and view bottom 24, row 25 becomes 24 and ScreenNewLine scrolls, leaving the key
  // line's row alone.
  if (state_.row == state_.height) state_.row = state_.viewBottom;
  if (state_.row != state_.viewBottom) {
    ++state_.row;
    return true;
  }
  return false;
}

void ConsoleDevice::ScreenNewLine() {
  if (!NextRow()) ScrollView();
}

void ConsoleDevice::ScrollView() {
  EnsureScreen();
  const std::uint8_t fill[2] = {' ', state_.fillAttr};
  os_.VioScrollUp(state_.viewTop - 1, 0, state_.viewBottom - 1, state_.width - 1, 1, fill,
                  VIO_HANDLE);
}

void ConsoleDevice::EnsureScreen() {
  if (state_.Has(ScreenReady)) return;
  if (facts_.detached) errors_.Raise(ERR_NO_CONSOLE);
  // Ready before the reset, not after: the reset comes back here through
  // the console's own operations (HideCursor, SetCursor, which begin with
  // EnsureScreen), and must find the screen taken, or it would reset again
  // without end.
  state_.Set(ScreenReady);
  if (state_.resetPending) screenMode_.ResetScreenMode();
  // This comes after any reset because ScrollView uses the view bounds, width and fill attribute.
  // Its own call of EnsureScreen returns at once, as ScreenReady is set.
  if (state_.Has(StartedOnLastRow)) ScrollView();
}

void ConsoleDevice::SetPosition(ConsolePosition position) {
  state_.row = position.row;
  state_.column = position.column;
}

void ConsoleDevice::PlaceCursor(std::uint8_t row, std::uint8_t column) {
  SetPosition({row, column});
  HideCursor();
}

void ConsoleDevice::SetCursor(CursorShapeSet shape) {
  EnsureScreen();
  os_.VioSetCurPos(state_.row - 1, state_.column - 1, VIO_HANDLE);
  // The position is set on every call, the shape only when it differs from the last one. After
  // ForgetCursorShape there is no last shape, so the next call sets it.
  if (state_.shapeSet != shape) {
    VIOCURSORINFO info;
    info.yStart = shape.start;
    info.cEnd = shape.end;
    info.cx = 0;
    info.attr = shape.visible ? ATTR_NORMAL : CURSOR_HIDDEN;
    os_.VioSetCurType(info, VIO_HANDLE);
    state_.shapeSet = shape;
  }
}

void ConsoleDevice::RefreshCursor() {
  if (state_.shapeSet == HIDDEN_CURSOR) return;
  const std::uint8_t column = state_.column;
  // SetCursor reads the stored column, so a pending wrap at 81 is cut to 80 for the call. The real
  // value is put back afterwards, or the next glyph would overwrite the last cell instead of
  // wrapping.
  state_.column = std::min(state_.column, state_.width);
  HideCursor();
  state_.column = column;
}

void ConsoleDevice::Beep() {
  os_.DosBeep(BEEP_FREQUENCY, BEEP_DURATION);
}

void ConsoleDevice::SetRedirection(bool input, bool output) {
  state_.Put(InputRedirected, input);
  state_.Put(OutputRedirected, output);
}

void ConsoleDevice::SetEditorEcho(bool on) {
  state_.Put(EditorEcho, on);
}

void ConsoleDevice::SetEditorRaw(bool on) {
  state_.Put(EditorRaw, on);
}

ConsolePosition ConsoleDevice::BeginKeyLine() {
  const ConsolePosition back = Position();
  state_.Set(KeyLineBusy);
  // The key line's text must not exceed the width: one glyph more would wrap through ScreenNewLine
  // and scroll the view.
  SetPosition({state_.height, 1});
  return back;
}

void ConsoleDevice::EndKeyLine(ConsolePosition back) {
  PlaceCursor(back.row, back.column);
  state_.Clear(KeyLineBusy);
}

void ConsoleDevice::AdoptTextMode(std::uint8_t width, std::uint8_t height, std::uint8_t fillAttr) {
  state_.textAttr = ATTR_NORMAL;
  state_.fillAttr = fillAttr;
  state_.reverseAttr = ATTR_REVERSE;
  state_.width = width;
  state_.height = height;
  state_.viewTop = 1;
  // A height of 25 gives view rows 1 to 24 and keeps row 25 for the key line. The stored position
  // is not adjusted to the new size here.
  state_.viewBottom = static_cast<std::uint8_t>(height - 1);
}

void ConsoleDevice::SetCursorLines(CursorLines normal) {
  // Only the record changes; the screen's cursor takes the new lines at the next ShowCursor or
  // ShowInsertCursor. The insert cursor keeps its own start.
  state_.normalCursor = normal;
  state_.insertCursor.end = normal.end;
}

}  // namespace valscope
