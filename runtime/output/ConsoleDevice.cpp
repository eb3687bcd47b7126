#include "runtime/output/ConsoleDevice.h"

#include <algorithm>

#include "runtime/Runtime.h"
#include "runtime/Types.h"

namespace valscope {
namespace {

constexpr std::uint16_t kBeepFrequency = 800;
constexpr std::uint16_t kBeepDuration = 250;

bool IsScreenControl(std::uint8_t c) {
  switch (c) {
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 28:
    case 29:
    case 30:
    case 31:
      return true;
    default:
      return false;
  }
}

// While the key line is drawn, control characters show as these glyphs.
std::uint8_t KeyLineSubstitute(std::uint8_t c) {
  switch (c) {
    case 7:
      return 14;
    case 8:
      return 254;
    case 9:
      return 26;
    case 10:
      return 27;
    case 11:
      return 127;
    case 12:
      return 22;
    case 28:
      return 16;
    case 29:
      return 17;
    case 30:
      return 24;
    case 31:
      return 25;
    default:
      return c;
  }
}

}  // namespace

std::uint8_t ConsoleDevice::GetColumn() const {
  return static_cast<std::uint8_t>(
      (state.Has(OutputRedirected) ? state.stdoutColumn : state.column) - 1);
}

ConsoleDevice::Destination ConsoleDevice::DestinationOf() const {
  if (!state.Has(OutputRedirected)) return Destination::Screen;
  if (!state.Has(EditorEcho) && !state.Has(KeyLineBusy)) return Destination::StandardOutput;
  if (state.Has(EditorEcho) && !state.Has(InputRedirected)) return Destination::Screen;
  return Destination::Nowhere;
}

void ConsoleDevice::WriteChar(std::uint8_t c) {
  bool control = false;
  if (state.Has(EditorRaw)) {
    if (state.prefixPending) {
      state.prefixPending = false;
      control = c != 0xFF;
    } else if (c == 0xFF) {
      state.prefixPending = true;
      return;
    }
  }
  if (c == 13) control = true;

  switch (DestinationOf()) {
    case Destination::Nowhere:
      return;
    case Destination::StandardOutput:
      WriteToStandardOutput(c);
      return;
    case Destination::Screen:
      break;
  }
  // Outside raw output and the key line, the screen control characters act.
  const bool acts =
      c < 32 && !state.Has(KeyLineBusy) && !state.Has(EditorRaw) && IsScreenControl(c);
  if (control || acts) {
    ControlFunction(c);
  } else if (c < 32 && state.Has(KeyLineBusy)) {
    WriteGlyph(KeyLineSubstitute(c));
  } else {
    WriteGlyph(c);
  }
}

void ConsoleDevice::WriteToStandardOutput(std::uint8_t c) {
  if (c == 0) return;
  std::uint16_t written = 0;
  if (c == 10 || c == 13) {
    const std::uint8_t crlf[2] = {13, 10};
    rt_.os.DosWrite(1, &crlf[0], 1, written);
    rt_.os.DosWrite(1, &crlf[1], 1, written);
  } else {
    rt_.os.DosWrite(1, &c, 1, written);
  }
  if (c >= 10 && c <= 13)
    state.stdoutColumn = 1;
  else if (c == 9)
    state.stdoutColumn = static_cast<std::uint8_t>((state.stdoutColumn + 7) / 8 * 8 + 1);
  else
    state.stdoutColumn = static_cast<std::uint8_t>(state.stdoutColumn + 1);
}

void ConsoleDevice::ControlFunction(std::uint8_t code) {
  const bool inView = state.row >= state.viewTop && state.row <= state.viewBottom;
  switch (code) {
    case 7:
      Beep();
      break;
    case 8:
      if (state.column > 1) {
        --state.column;
        EnsureScreen();
        const std::uint8_t blank = ' ';
        rt_.os.VioWrtCharStrAtt(&blank, 1, state.row - 1, state.column - 1, state.textAttr, 0);
      }
      break;
    case 9:
      do WriteGlyph(' ');
      while ((state.column - 1) % 8 != 0);
      break;
    case 10:
    case 13:
      ScreenNewLine();
      break;
    case 11:
      state.row = state.viewTop;
      state.column = 1;
      break;
    case 12: {
      EnsureScreen();
      const std::uint8_t fill[2] = {' ', state.fillAttr};
      rt_.os.VioScrollUp(state.viewTop - 1, 0, state.viewBottom - 1, state.width - 1, 65535, fill,
                         0);
      rt_.screen.RedrawKeyLine();
      state.row = state.viewTop;
      state.column = 1;
      break;
    }
    case 21:
      rt_.screen.ToggleKeyLine();
      break;
    case 28:
      if (state.column < state.width) {
        ++state.column;
      } else if (inView && state.row < state.viewBottom) {
        ++state.row;
        state.column = 1;
      } else {
        state.column = state.width;
      }
      break;
    case 29:
      if (state.column > 1) {
        --state.column;
      } else if (inView && state.row > state.viewTop) {
        --state.row;
        state.column = state.width;
      }
      break;
    case 30:
      if (inView && state.row > state.viewTop) --state.row;
      break;
    case 31:
      if (inView && state.row < state.viewBottom) ++state.row;
      break;
    default:
      return;  // not a control function: nothing at all
  }
  PlaceCursor(state.row, state.column);
}

void ConsoleDevice::WriteGlyph(std::uint8_t c) {
  if (state.column > state.width) ScreenNewLine();
  EnsureScreen();
  rt_.os.VioWrtCharStrAtt(&c, 1, state.row - 1, state.column - 1, state.textAttr, 0);
  rt_.os.VioSetCurPos(state.row - 1, state.column, 0);
  ++state.column;
  RefreshCursor();
}

void ConsoleDevice::WriteStringPrefix(const StringDescriptor& s, std::uint16_t n) {
  if (n == 0) return;
  const bool fits = !state.Has(OutputRedirected) && !state.Has(EditorRaw) &&
                    !state.Has(PrinterCopy) && state.column - 1 + n <= state.width &&
                    std::none_of(s.text, s.text + n, [](std::uint8_t c) { return c < 32; });
  if (fits) {
    EnsureScreen();
    rt_.os.VioWrtCharStrAtt(s.text, n, state.row - 1, state.column - 1, state.textAttr, 0);
    rt_.os.VioSetCurPos(state.row - 1, static_cast<std::uint16_t>(state.column - 1 + n), 0);
    state.column = static_cast<std::uint8_t>(state.column + n);
    RefreshCursor();
    return;
  }
  WriteBytes(s.text, n);
}

void ConsoleDevice::WriteBytes(const std::uint8_t* p, std::uint16_t n) {
  // Outside raw output, a character bound for standard output is only its
  // bytes: WriteChar would come to the same call for each one.
  if (!state.Has(EditorRaw) && DestinationOf() == Destination::StandardOutput) {
    for (std::uint16_t i = 0; i < n; ++i) WriteToStandardOutput(p[i]);
    return;
  }
  for (std::uint16_t i = 0; i < n; ++i) WriteChar(p[i]);
}

void ConsoleDevice::ConsoleEndInputLine() {
  NewLine();
  if (state.Has(OutputRedirected) && !state.Has(InputRedirected)) {
    state.Clear(OutputRedirected);
    NewLine();
    state.Set(OutputRedirected);
  }
}

bool ConsoleDevice::NextRow() {
  state.column = 1;
  if (state.row == state.height) state.row = state.viewBottom;
  if (state.row != state.viewBottom) {
    ++state.row;
    return true;
  }
  return false;
}

void ConsoleDevice::ScreenNewLine() {
  if (!NextRow()) ScrollView();
}

void ConsoleDevice::ScrollView() {
  EnsureScreen();
  const std::uint8_t fill[2] = {' ', state.fillAttr};
  rt_.os.VioScrollUp(state.viewTop - 1, 0, state.viewBottom - 1, state.width - 1, 1, fill, 0);
}

void ConsoleDevice::EnsureScreen() {
  if (state.Has(ScreenReady)) return;
  if (rt_.frame.detached) rt_.Raise(ERR_NO_CONSOLE);
  state.Set(ScreenReady);
  if (state.resetPending) rt_.screen.ResetScreenMode();
  if (state.Has(StartedOnLastRow)) ScrollView();
}

void ConsoleDevice::PlaceCursor(std::uint8_t row, std::uint8_t column) {
  state.row = row;
  state.column = column;
  HideCursor();
}

void ConsoleDevice::SetCursor(CursorShapeSet shape) {
  EnsureScreen();
  rt_.os.VioSetCurPos(state.row - 1, state.column - 1, 0);
  if (state.shapeSet != shape) {
    VIOCURSORINFO info;
    info.yStart = shape.start;
    info.cEnd = shape.end;
    info.cx = 0;
    info.attr = shape.visible ? 7 : 0xFFFF;
    rt_.os.VioSetCurType(info, 0);
    state.shapeSet = shape;
  }
}

void ConsoleDevice::RefreshCursor() {
  if (state.shapeSet == HIDDEN_CURSOR) return;
  const std::uint8_t column = state.column;
  state.column = std::min(state.column, state.width);
  HideCursor();
  state.column = column;
}

void ConsoleDevice::Beep() {
  rt_.os.DosBeep(kBeepFrequency, kBeepDuration);
}

}  // namespace valscope
