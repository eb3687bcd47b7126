// The text screen as cells of character and attribute, with a cursor and its
// shape. Both platform implementations keep their screen in one of these, so
// what the tests look at is what the terminal shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os2/Os2Services.h"

namespace valscope {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = ATTR_NORMAL;
  bool operator==(const Cell&) const = default;
};

// A cursor on the eighth scan line of a cell, the normal cursor of a mode
// with 8-line cells.
struct CursorShape {
  std::uint16_t start = 7;
  std::uint16_t end = 7;
  bool visible = true;
  bool operator==(const CursorShape&) const = default;
};

class ScreenModel {
 public:
  ScreenModel(std::uint16_t columns, std::uint16_t rows);

  std::uint16_t Columns() const { return columns_; }
  std::uint16_t Rows() const { return rows_; }

  // A new mode: the screen gets the new size and is blank.
  void Resize(std::uint16_t columns, std::uint16_t rows);

  const Cell& At(std::uint16_t row, std::uint16_t column) const;
  // The characters of one row, trailing blanks included.
  std::string RowText(std::uint16_t row) const;

  // Writes the characters with one attribute from (row, column) on, going on
  // at the start of the next row at the right edge and stopping at the end of
  // the screen. Returns the number of cells written.
  std::uint16_t WriteCharStrAtt(const std::uint8_t* text, std::uint16_t length, std::uint16_t row,
                                std::uint16_t column, std::uint8_t attr);
  // Repeats one cell along the screen from (row, column), as above.
  std::uint16_t WriteNCell(Cell cell, std::uint16_t count, std::uint16_t row, std::uint16_t column);
  // Scrolls the rectangle (clamped to the screen) up by lines, filling the
  // rows that come free with the cell; lines beyond the height clear it.
  // Returns false when the rectangle lies outside the screen.
  bool ScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                std::uint16_t lines, Cell fill);

  // Refuses a position outside the screen and leaves the cursor where it was.
  bool SetCursorPosition(std::uint16_t row, std::uint16_t column);
  std::uint16_t CursorRow() const { return cursorRow_; }
  std::uint16_t CursorColumn() const { return cursorColumn_; }
  void SetCursorShape(CursorShape shape) { shape_ = shape; }
  CursorShape Shape() const { return shape_; }

 private:
  std::uint16_t columns_;
  std::uint16_t rows_;
  std::vector<Cell> cells_;
  std::uint16_t cursorRow_ = 0;
  std::uint16_t cursorColumn_ = 0;
  CursorShape shape_;
};

}  // namespace valscope
