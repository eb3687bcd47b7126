// The console's own writing of bytes onto the screen, as DosWrite does on a
// handle that is the terminal: at the screen cursor, CR to column 1, LF one
// row down with the whole screen scrolling at its last row (a row moved
// onto is erased from the cursor on), BS one left, TAB
// to the next multiple of 8, BEL rings; every other byte is a glyph with
// attribute 7, wrapping at the right edge.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen/ScreenModel.h"

namespace valscope {

// How a platform changes its screen: each one updates the screen model and
// draws the change in its own way.
class ConsoleDrawing {
 public:
  virtual void WriteGlyph(std::uint8_t ch, std::uint16_t row, std::uint16_t column) = 0;
  // The whole screen up by one line, the bottom row blank; the cursor stays.
  virtual void ScrollScreen() = 0;
  virtual void Ring() = 0;
  // Blanks the row from the column to its end.
  virtual void EraseRow(std::uint16_t row, std::uint16_t column) = 0;

 protected:
  ~ConsoleDrawing() = default;
};

// Carries out the bytes on the screen, moving the model's cursor.
void WriteToConsole(ScreenModel& screen, const std::uint8_t* bytes, std::size_t count,
                    ConsoleDrawing& drawing);

}  // namespace valscope
