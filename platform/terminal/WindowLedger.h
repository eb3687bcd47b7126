// What each row of the terminal's window holds, as far as the bytes sent
// tell, and which screen rows have gone into the terminal's scrollback: the
// history that the renderer must keep and never draw twice.
//
// A window row holds a screen row (by its number), nothing, others' text
// (the shell's, the history above the screen: left as it is) or something
// stale (unknown, to be drawn over). Each row also counts the cells the run
// wrote from its left edge, blanks included: the width the terminal gives
// the row when it wraps its lines anew for a narrower window.
#pragma once

#include <vector>

namespace valscope {

struct WindowRow {
  enum class Holds { ScreenRow, Blank, Others, Stale };
  Holds holds = Holds::Blank;
  int row = 0;  // the screen row, for Holds::ScreenRow

  static WindowRow Screen(int row) { return {Holds::ScreenRow, row}; }
  static WindowRow Blank() { return {Holds::Blank, 0}; }
  static WindowRow Others() { return {Holds::Others, 0}; }
  static WindowRow Stale() { return {Holds::Stale, 0}; }

  bool IsScreenRow() const { return holds == Holds::ScreenRow; }
  bool IsScreenRow(int screenRow) const { return IsScreenRow() && row == screenRow; }
  bool operator==(const WindowRow& other) const {
    return holds == other.holds && (holds != Holds::ScreenRow || row == other.row);
  }
};

class WindowLedger {
 public:
  explicit WindowLedger(int rows);

  int Rows() const { return static_cast<int>(rows_.size()); }
  const WindowRow& At(int windowRow) const { return rows_[Index(windowRow)]; }
  void Set(int windowRow, WindowRow holds) { rows_[Index(windowRow)] = holds; }

  // Every row holds the same; no cell is written.
  void Reset(int rows, WindowRow holds);
  // Every row holds the same; the written cells are kept.
  void Fill(WindowRow holds);

  // The cells written from the row's left edge.
  int Written(int windowRow) const { return written_[Index(windowRow)]; }
  // A cell written in the column.
  void Wrote(int windowRow, int column);
  // The row erased from the column to its end.
  void ErasedFrom(int windowRow, int column);
  void SetWritten(int windowRow, int cells) { written_[Index(windowRow)] = cells; }
  // Some row below this one holds written cells.
  bool WrittenBelow(int windowRow) const;
  // The last row that holds written cells (-1: none does).
  int LastWritten() const;

  // Line feeds on the window's last row: every row moves up by lines, the
  // top ones into the scrollback; blank rows come in at the bottom.
  void ShiftUp(int lines);
  // The terminal moved its rows as a block by moved rows (down when
  // positive) on a window of rows rows: the screen rows that left at the
  // top went into the scrollback; rows that come in at the top come back
  // from it, the last ones pushed first, or are others' when none is there.
  void MoveBy(int moved, int rows);
  // The screen rows top to last scrolled up by lines: the window rows that
  // hold them hold them under their new numbers; those that left the screen
  // at its top are stale, or blank where they showed nothing (told by
  // showedNothing of the row as it stood before the scroll).
  template <typename ShowedNothing>
  void ScrollScreenRows(int top, int last, int lines, ShowedNothing showedNothing) {
    for (WindowRow& holds : rows_) {
      if (!holds.IsScreenRow() || holds.row < top || holds.row > last) continue;
      if (holds.row - lines >= top) {
        holds.row -= lines;
      } else {
        holds = showedNothing(holds.row) ? WindowRow::Blank() : WindowRow::Stale();
      }
    }
  }

  // Screen rows 0 to Pushed() - 1 are in the terminal's scrollback: they
  // left the band at its top; a band moved up shows them again, and moving
  // it down does not push them a second time.
  int Pushed() const { return pushed_; }
  void SetPushed(int rows) { pushed_ = rows; }
  void PushedAtLeast(int rows);

 private:
  static std::size_t Index(int windowRow) { return static_cast<std::size_t>(windowRow); }

  std::vector<WindowRow> rows_;
  std::vector<int> written_;
  int pushed_ = 0;
};

}  // namespace valscope
