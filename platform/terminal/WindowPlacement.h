// Where the rows of the text screen stand on the terminal's window: a pure
// mapping, with no state of the terminal in it.
//
// The screen's rows above its key line stand one under the other from the
// window row `origin` on (origin may be negative: those rows are above the
// window, in the terminal's scrollback, or positive: the window rows above
// hold what was there before). The key line is the row right under them, or
// the window's last row when that is higher (a window with fewer rows than
// the screen: a band of the rows above the key line is shown above it). A
// window of a single row shows only the row at origin.
#pragma once

#include <algorithm>
#include <optional>

namespace valscope {

struct WindowPlacement {
  int screenRows = 1;
  int windowRows = 1;
  int origin = 0;

  int KeyLine() const { return screenRows - 1; }
  // The key line is kept on the window (a screen and a window of 2 rows or more).
  bool PinsKeyLine() const { return screenRows >= 2 && windowRows >= 2; }
  int KeyLineWindowRow() const { return std::min(origin + KeyLine(), windowRows - 1); }

  std::optional<int> WindowRowOf(int row) const {
    if (row < 0 || row >= screenRows) return std::nullopt;
    if (PinsKeyLine() && row == KeyLine()) return KeyLineWindowRow();
    const int w = origin + row;
    const int end = PinsKeyLine() ? KeyLineWindowRow() : windowRows;
    if (w < 0 || w >= end) return std::nullopt;
    return w;
  }

  std::optional<int> ScreenRowOf(int windowRow) const {
    if (windowRow < 0 || windowRow >= windowRows) return std::nullopt;
    if (PinsKeyLine() && windowRow == KeyLineWindowRow()) return KeyLine();
    const int row = windowRow - origin;
    const int rows = PinsKeyLine() ? KeyLine() : screenRows;
    if (row < 0 || row >= rows) return std::nullopt;
    return row;
  }

  // The placement's origin for the cursor on the screen row: the rows stay
  // where they stand as long as the cursor's row is shown and, on a window
  // with at least the screen's rows, the whole screen fits on it; a shorter
  // window shows a band that moves only as far as the cursor needs, never
  // above the screen's top row or below its key line (where the terminal
  // has not put it there). The key line is
  // always shown: the cursor on it moves nothing. With follow, the screen
  // may reach below the window's last row as long as the cursor's row is
  // shown.
  // A window of one row shows the row the run writes on: the cursor's visit
  // to the key line (to draw its labels) moves nothing.
  int OriginFor(int cursorRow, bool follow = false) const {
    if (windowRows == 1) return screenRows >= 2 && cursorRow == KeyLine() ? origin : -cursorRow;
    if (PinsKeyLine() && cursorRow == KeyLine()) {
      if (follow) return origin;
      if (windowRows >= screenRows) return std::min(origin, windowRows - screenRows);
      return std::clamp(origin, windowRows - 1 - KeyLine(), 0);
    }
    const int row = cursorRow;
    if (follow) return std::clamp(origin, -row, windowRows - 2 - row);
    if (windowRows >= screenRows) return std::clamp(origin, -row, windowRows - screenRows);
    // The band rises above the key line's row only when the terminal put it
    // there (a window grown without rows brought back from the scrollback):
    // moving it down again would show rows that are in the scrollback.
    const int lowest = std::max(windowRows - 1 - KeyLine(), -row);
    const int highest = std::min(0, windowRows - 2 - row);
    const int floor = origin < lowest ? std::max(origin, -row) : lowest;
    return std::min(std::max(origin, floor), highest);
  }

  // The origin for the cursor where it waits for a key: as OriginFor, but a
  // window of one row shows the cursor's row whatever it is (the key prompt
  // on the key line).
  int ParkedOriginFor(int cursorRow, bool follow = false) const {
    return windowRows == 1 ? -cursorRow : OriginFor(cursorRow, follow);
  }
};

}  // namespace valscope
