/*
 * Keeps the cells row by row in one vector, so a run of text or equal cells passes the right edge
 * simply by going on to the next index. Writing and scrolling change cells but leave the cursor
 * alone. Resize and SetCursorPosition move it and keep it inside the screen.
 */
#include "platform/screen/ScreenModel.h"

#include <algorithm>

namespace valscope {

ScreenModel::ScreenModel(std::uint16_t columns, std::uint16_t rows) {
  Resize(columns, rows);
}

void ScreenModel::Resize(std::uint16_t columns, std::uint16_t rows) {
  // A size of 0 becomes 1, so there is always a last row and column to hold the cursor to.
  columns_ = std::max<std::uint16_t>(columns, 1);
  rows_ = std::max<std::uint16_t>(rows, 1);
  cells_.assign(static_cast<std::size_t>(columns_) * rows_, Cell{});
  cursorRow_ = std::min<std::uint16_t>(cursorRow_, static_cast<std::uint16_t>(rows_ - 1));
  cursorColumn_ = std::min<std::uint16_t>(cursorColumn_, static_cast<std::uint16_t>(columns_ - 1));
}

// Row and column must lie inside the screen; they are not checked here.
const Cell& ScreenModel::At(std::uint16_t row, std::uint16_t column) const {
  return cells_[static_cast<std::size_t>(row) * columns_ + column];
}

std::string ScreenModel::RowText(std::uint16_t row) const {
  std::string text;
  for (std::uint16_t c = 0; c < columns_; ++c) text.push_back(static_cast<char>(At(row, c).ch));
  return text;
}

std::uint16_t ScreenModel::WriteCharStrAtt(const std::uint8_t* text, std::uint16_t length,
                                           std::uint16_t row, std::uint16_t column,
                                           std::uint8_t attr) {
  if (row >= rows_ || column >= columns_) return 0;
  std::size_t start = static_cast<std::size_t>(row) * columns_ + column;
  // The check above keeps this subtraction from wrapping. On 80 by 25 cells, 10 characters from
  // row 24, column 75 start at 1995, and only 5 are written.
  std::size_t count = std::min<std::size_t>(length, cells_.size() - start);
  for (std::size_t i = 0; i < count; ++i) cells_[start + i] = Cell{text[i], attr};
  return static_cast<std::uint16_t>(count);
}

std::uint16_t ScreenModel::WriteNCell(Cell cell, std::uint16_t count, std::uint16_t row,
                                      std::uint16_t column) {
  if (row >= rows_ || column >= columns_) return 0;
  std::size_t start = static_cast<std::size_t>(row) * columns_ + column;
  std::size_t n = std::min<std::size_t>(count, cells_.size() - start);
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(start), n, cell);
  return static_cast<std::uint16_t>(n);
}

bool ScreenModel::ScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                           std::uint16_t right, std::uint16_t lines, Cell fill) {
  if (top >= rows_ || left >= columns_ || top > bottom || left > right) return false;
  bottom = std::min<std::uint16_t>(bottom, static_cast<std::uint16_t>(rows_ - 1));
  right = std::min<std::uint16_t>(right, static_cast<std::uint16_t>(columns_ - 1));
  const int height = bottom - top + 1;
  const int shift = std::min<int>(lines, height);
  // Rows go from the top down, so each is copied before it is overwritten. With rows 0 to 4 and a
  // shift of 2, rows 0 to 2 take rows 2 to 4, and rows 3 and 4 get the fill.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const int from = r + shift;
      Cell& cell = cells_[static_cast<std::size_t>(r) * columns_ + c];
      cell = from <= bottom ? cells_[static_cast<std::size_t>(from) * columns_ + c] : fill;
    }
  }
  return true;
}

bool ScreenModel::SetCursorPosition(std::uint16_t row, std::uint16_t column) {
  if (row >= rows_ || column >= columns_) return false;
  cursorRow_ = row;
  cursorColumn_ = column;
  return true;
}

}  // namespace valscope
