// The ledger of the window's rows: what each holds after line feeds, a
// block move by the terminal and a scroll of the screen's rows, what went
// into the scrollback, and the cells written on each row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/WindowLedger.h"

namespace valscope {
namespace {

// A window row as a short word: "3" a screen row, "." blank, "o" others',
// "?" stale.
std::string Word(const WindowRow& holds) {
  switch (holds.holds) {
    case WindowRow::Holds::ScreenRow:
      return std::to_string(holds.row);
    case WindowRow::Holds::Blank:
      return ".";
    case WindowRow::Holds::Others:
      return "o";
    case WindowRow::Holds::Stale:
      return "?";
  }
  return "!";
}

std::string Rows(const WindowLedger& ledger) {
  std::string out;
  for (int w = 0; w < ledger.Rows(); ++w) out += (w > 0 ? " " : "") + Word(ledger.At(w));
  return out;
}

std::vector<int> Written(const WindowLedger& ledger) {
  std::vector<int> out;
  out.reserve(static_cast<std::size_t>(ledger.Rows()));
  for (int w = 0; w < ledger.Rows(); ++w) out.push_back(ledger.Written(w));
  return out;
}

// Four rows holding screen rows 0 to 3, with 1 to 4 cells written.
WindowLedger FourRows() {
  WindowLedger ledger(4);
  for (int w = 0; w < 4; ++w) {
    ledger.Set(w, WindowRow::Screen(w));
    ledger.Wrote(w, w);
  }
  return ledger;
}

TEST(WindowRow, ScreenRowsCompareByNumberOtherStatesByState) {
  EXPECT_EQ(WindowRow::Screen(2), WindowRow::Screen(2));
  EXPECT_FALSE(WindowRow::Screen(2) == WindowRow::Screen(3));
  EXPECT_FALSE(WindowRow::Screen(0) == WindowRow::Blank());
  EXPECT_FALSE(WindowRow::Others() == WindowRow::Stale());
  EXPECT_EQ(WindowRow::Stale(), WindowRow::Stale());
  EXPECT_TRUE(WindowRow::Screen(4).IsScreenRow(4));
  EXPECT_FALSE(WindowRow::Blank().IsScreenRow(0));
}

TEST(WindowLedger, LineFeedsMoveRowsAndTheirCellsUp) {
  struct Case {
    int lines;
    std::string rows;
    std::vector<int> written;
  };
  const Case cases[] = {
      {0, "0 1 2 3", {1, 2, 3, 4}}, {1, "1 2 3 .", {2, 3, 4, 0}}, {3, "3 . . .", {4, 0, 0, 0}},
      {4, ". . . .", {0, 0, 0, 0}}, {9, ". . . .", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    WindowLedger ledger = FourRows();
    ledger.ShiftUp(c.lines);
    EXPECT_EQ(Rows(ledger), c.rows);
    EXPECT_EQ(Written(ledger), c.written);
    EXPECT_EQ(ledger.Pushed(), 0) << "the renderer tells what reached the scrollback";
  }
}

TEST(WindowLedger, BlockMovesPushAndBringBackScreenRows) {
  struct Case {
    const char* name;
    int pushedBefore;
    int moved;
    int rows;  // the window's rows after the move
    std::string holds;
    std::vector<int> written;
    int pushedAfter;
  };
  const Case cases[] = {
      {"UpPushesTheRowsThatLeave", 0, -2, 4, "2 3 . .", {3, 4, 0, 0}, 2},
      {"UpOnAShorterWindow", 0, -1, 2, "1 2", {2, 3}, 1},
      {"DownBringsBackTheLastPushedFirst", 2, 1, 5, "1 0 1 2 3", {0, 1, 2, 3, 4}, 1},
      {"DownBeyondTheScrollbackIsOthers", 1, 2, 5, "o 0 0 1 2", {0, 0, 1, 2, 3}, 0},
      {"NoMoveOnATallerWindow", 0, 0, 5, "0 1 2 3 .", {1, 2, 3, 4, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowLedger ledger = FourRows();
    ledger.SetPushed(c.pushedBefore);
    ledger.MoveBy(c.moved, c.rows);
    EXPECT_EQ(Rows(ledger), c.holds);
    EXPECT_EQ(Written(ledger), c.written);
    EXPECT_EQ(ledger.Pushed(), c.pushedAfter);
  }
}

TEST(WindowLedger, OnlyScreenRowsReachTheScrollback) {
  WindowLedger ledger(3);
  ledger.Set(0, WindowRow::Others());
  ledger.Set(1, WindowRow::Stale());
  ledger.Set(2, WindowRow::Screen(0));
  ledger.MoveBy(-2, 3);
  EXPECT_EQ(Rows(ledger), "0 . .");
  EXPECT_EQ(ledger.Pushed(), 0);
  ledger.PushedAtLeast(3);
  ledger.PushedAtLeast(1);
  EXPECT_EQ(ledger.Pushed(), 3) << "never fewer than have left";
}

TEST(WindowLedger, ScrolledScreenRowsKeepTheirWindowRows) {
  struct Case {
    const char* name;
    int top, last, lines;
    std::string holds;
  };
  // Window rows holding screen rows 0 to 3 and one row of others'; screen
  // row 1 showed nothing before the scroll.
  const Case cases[] = {
      {"WholeScreenOneLine", 0, 3, 1, "? 0 1 2 2 o"},
      {"WholeScreenTwoLines", 0, 3, 2, "? . 0 1 1 o"},
      {"RowsBelowTheTopOnly", 2, 3, 1, "0 1 ? 2 2 o"},
      {"MoreLinesThanRows", 1, 2, 5, "0 . ? 3 3 o"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowLedger ledger(6);
    for (int w = 0; w < 4; ++w) ledger.Set(w, WindowRow::Screen(w));
    ledger.Set(4, WindowRow::Screen(3));  // a screen row shown twice stays so
    ledger.Set(5, WindowRow::Others());
    ledger.ScrollScreenRows(c.top, c.last, c.lines, [](int row) { return row == 1; });
    EXPECT_EQ(Rows(ledger), c.holds);
  }
}

TEST(WindowLedger, WrittenCellsFollowWritesAndErases) {
  WindowLedger ledger(3);
  EXPECT_EQ(ledger.LastWritten(), -1);
  EXPECT_FALSE(ledger.WrittenBelow(0));
  ledger.Wrote(1, 4);
  ledger.Wrote(1, 2);  // a cell left of the last one written: still five
  EXPECT_EQ(ledger.Written(1), 5);
  EXPECT_TRUE(ledger.WrittenBelow(0));
  EXPECT_FALSE(ledger.WrittenBelow(1));
  EXPECT_EQ(ledger.LastWritten(), 1);
  ledger.ErasedFrom(1, 7);  // right of the cells: nothing changes
  EXPECT_EQ(ledger.Written(1), 5);
  ledger.ErasedFrom(1, 3);
  EXPECT_EQ(ledger.Written(1), 3);
  ledger.Fill(WindowRow::Stale());
  EXPECT_EQ(Rows(ledger), "? ? ?");
  EXPECT_EQ(ledger.Written(1), 3) << "a fill keeps the cells";
  ledger.Reset(2, WindowRow::Others());
  EXPECT_EQ(Rows(ledger), "o o");
  EXPECT_EQ(Written(ledger), (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace valscope
