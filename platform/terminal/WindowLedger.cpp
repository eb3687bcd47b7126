/*
 * Keeps two parallel arrays indexed by window row, one for what the row holds and one for its
 * written width, so a call that resizes or shifts rows must change both. The scrollback count
 * pushed_ stands apart: MoveBy adjusts it, while ShiftUp and Reset leave it to the caller.
 */
#include "platform/terminal/WindowLedger.h"

#include <algorithm>

namespace valscope {

WindowLedger::WindowLedger(int rows) {
  Reset(rows, WindowRow::Blank());
}

void WindowLedger::Reset(int rows, WindowRow holds) {
  rows_.assign(Index(rows), holds);
  written_.assign(Index(rows), 0);
}

void WindowLedger::Fill(WindowRow holds) {
  std::fill(rows_.begin(), rows_.end(), holds);
}

void WindowLedger::Wrote(int windowRow, int column) {
  int& written = written_[Index(windowRow)];
  written = std::max(written, column + 1);
}

void WindowLedger::ErasedFrom(int windowRow, int column) {
  int& written = written_[Index(windowRow)];
  written = std::min(written, column);
}

bool WindowLedger::WrittenBelow(int windowRow) const {
  // The cap keeps the start at the end of the array for the last row, whose answer is then false.
  return std::any_of(written_.begin() + std::min<std::ptrdiff_t>(windowRow + 1, Rows()),
                     written_.end(), [](int cells) { return cells > 0; });
}

int WindowLedger::LastWritten() const {
  for (int w = Rows() - 1; w >= 0; --w)
    if (Written(w) > 0) return w;
  return -1;
}

void WindowLedger::ShiftUp(int lines) {
  lines = std::clamp(lines, 0, Rows());
  std::move(rows_.begin() + lines, rows_.end(), rows_.begin());
  std::fill(rows_.end() - lines, rows_.end(), WindowRow::Blank());
  std::move(written_.begin() + lines, written_.end(), written_.begin());
  std::fill(written_.end() - lines, written_.end(), 0);
}

void WindowLedger::MoveBy(int moved, int rows) {
  std::vector<WindowRow> holds(Index(rows), WindowRow::Blank());
  std::vector<int> written(Index(rows), 0);
  for (int w = 0; w < Rows(); ++w) {
    const int to = w + moved;
    if (to >= 0 && to < rows) {
      holds[Index(to)] = At(w);
      written[Index(to)] = Written(w);
    } else if (to < 0 && At(w).IsScreenRow()) {
      PushedAtLeast(At(w).row + 1);
    }
  }
  // Filled upwards, so the row pushed last lands right above the moved block: with pushed_ 2 and
  // moved 3, window rows 1 and 0 get screen rows 1 and 0 after row 2 got screen row... none is
  // left for row 0, which is others'.
  for (int w = std::min(moved, rows) - 1; w >= 0; --w)
    holds[Index(w)] = pushed_ > 0 ? WindowRow::Screen(--pushed_) : WindowRow::Others();
  rows_ = std::move(holds);
  written_ = std::move(written);
}

void WindowLedger::PushedAtLeast(int rows) {
  pushed_ = std::max(pushed_, rows);
}

}  // namespace valscope
