#include "platform/screen/ConsoleWrite.h"

#include <algorithm>

#include "platform/os2/TabWidth.h"

namespace valscope {
namespace {

bool BlankFrom(const ScreenModel& screen, std::uint16_t row, std::uint16_t column) {
  for (std::uint16_t c = column; c < screen.Columns(); ++c) {
    if (!(screen.At(row, c) == Cell{})) return false;
  }
  return true;
}

// One row down, the whole screen scrolling at its last row. A row that the
// line feed moves onto (the key line with its labels, say) is erased from the
// cursor on: what is written there is a row of its own.
void LineFeed(ScreenModel& screen, ConsoleDrawing& drawing) {
  const std::uint16_t row = screen.CursorRow();
  if (row + 1 < screen.Rows()) {
    const auto next = static_cast<std::uint16_t>(row + 1);
    screen.SetCursorPosition(next, screen.CursorColumn());
    if (!BlankFrom(screen, next, screen.CursorColumn()))
      drawing.EraseRow(next, screen.CursorColumn());
  } else {
    drawing.ScrollScreen();
  }
}

}  // namespace

void WriteToConsole(ScreenModel& screen, const std::uint8_t* bytes, std::size_t count,
                    ConsoleDrawing& drawing) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t row = screen.CursorRow();
    const std::uint16_t column = screen.CursorColumn();
    switch (bytes[i]) {
      case '\r':
        screen.SetCursorPosition(row, 0);
        break;
      case '\n':
        LineFeed(screen, drawing);
        break;
      case '\b':
        if (column > 0) screen.SetCursorPosition(row, static_cast<std::uint16_t>(column - 1));
        break;
      case '\t':
        screen.SetCursorPosition(
            row, static_cast<std::uint16_t>(std::min(NextTabStop(column), screen.Columns() - 1)));
        break;
      case '\a':
        drawing.Ring();
        break;
      default:
        drawing.WriteGlyph(bytes[i], row, column);
        if (column + 1 < screen.Columns()) {
          screen.SetCursorPosition(row, static_cast<std::uint16_t>(column + 1));
        } else {
          screen.SetCursorPosition(row, 0);
          LineFeed(screen, drawing);
        }
    }
  }
}

}  // namespace valscope
