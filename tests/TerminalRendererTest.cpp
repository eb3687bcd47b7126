// The renderer on its own: the bytes it sends for each screen operation with
// the capabilities of xterm-256color (and of the Linux console and the
// common subset where they differ), and how it places the screen on windows
// of other sizes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/TerminalRenderer.h"
#include "tests/support/TerminalBytes.h"
#include "tests/support/TypedBytes.h"

namespace valscope {
namespace {

using test::TypedBytes;

std::uint16_t U16(std::size_t value) {
  return static_cast<std::uint16_t>(value);
}

TerminalCapabilities Xterm() {
  std::optional<TerminalCapabilities> caps = TerminalCapabilities::FromTerminfo("xterm-256color");
  EXPECT_TRUE(caps.has_value()) << "terminfo has no xterm-256color";
  return caps ? *caps : TerminalCapabilities::CommonSubset();
}

// xterm-256color's sequences.
const std::string kOff = "\x1b(B\x1b[m";         // sgr0
const std::string kShow = "\x1b[?12l\x1b[?25h";  // cnorm
const std::string kNormal = kShow;               // the style left as it is
const std::string kBlock = kShow + "\x1b[2 q";   // and a steady block (Ss 2)
const std::string kReset = kShow + "\x1b[2 q";   // and the entry's reset (Se)
const std::string kHide = "\x1b[?25l";           // civis
const std::string kNextRow = "\r\n";             // cr and cud1: the start of the row below
const std::string kClear = "\x1b[H\x1b[2J";      // clear
std::string At(int row, int column) {            // cup, 1-based in the sequence
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

class TerminalRendererTest : public ::testing::Test {
 protected:
  // A window of 10 columns and 4 rows, whose cursor is known to be at the top left.
  TerminalRendererTest() : r_(Xterm(), 10, 4, GlyphSet::Utf8) { r_.SetTerminalCursor(0, 0); }
  void Write(const char* text, std::uint16_t row, std::uint16_t column, std::uint8_t attr = 7) {
    r_.WriteCharStrAtt(TypedBytes(text), row, column, attr);
  }
  TerminalRenderer r_;
};

TEST(TerminalRendererAttributes, DefaultReverseAndSixteenColours) {
  const TerminalCapabilities xterm = Xterm();
  const std::pair<std::uint8_t, std::string> cases[] = {
      {0x07, kOff},                              // the terminal's own colours
      {0x70, kOff + "\x1b[7m"},                  // reverse video
      {0x00, kOff + "\x1b[30m\x1b[40m"},         // black on black
      {0x1F, kOff + "\x1b[97m\x1b[44m"},         // bright white on blue
      {0x4E, kOff + "\x1b[93m\x1b[41m"},         // yellow on red
      {0x21, kOff + "\x1b[34m\x1b[42m"},         // blue on green
      {0x63, kOff + "\x1b[36m\x1b[43m"},         // cyan on brown
      {0x87, kOff + "\x1b[37m\x1b[40m\x1b[5m"},  // the blink bit
  };
  for (const auto& [attr, sgr] : cases) EXPECT_EQ(xterm.Attribute(attr), sgr) << int{attr};
  // Eight colours: a bright foreground is bold. No colours: a coloured
  // background is reverse video.
  const TerminalCapabilities subset = TerminalCapabilities::CommonSubset();
  EXPECT_EQ(subset.Attribute(0x1F), "\x1b[m\x1b[1m\x1b[37m\x1b[44m");
  if (const auto vt220 = TerminalCapabilities::FromTerminfo("vt220")) {
    EXPECT_EQ(vt220->Attribute(0x1F), "\x1b[m\x1b(B\x1b[7m\x1b[1m");
  }
}

TEST_F(TerminalRendererTest, WritesMoveAndColourOnlyWhenNeeded) {
  Write("Hi", 2, 4);
  EXPECT_EQ(r_.TakeOutput(), At(2, 4) + kOff + "Hi");
  Write("!", 2, 6);  // the terminal's cursor is already there, colours unchanged
  EXPECT_EQ(r_.TakeOutput(), "!");
  Write("x", 2, 7, 0x1F);
  EXPECT_EQ(r_.TakeOutput(), kOff + "\x1b[97m\x1b[44mx");
  Write("y", 0, 0, 0x1F);
  EXPECT_EQ(r_.TakeOutput(), At(0, 0) + "y");
  EXPECT_EQ(r_.Screen().RowText(2), "    Hi!x  ");
  EXPECT_EQ(r_.Screen().At(2, 7).attr, 0x1F);
  EXPECT_EQ(r_.Screen().CursorRow(), 0);  // writing cells does not move the cursor
  EXPECT_EQ(r_.Screen().CursorColumn(), 0);
}

TEST_F(TerminalRendererTest, TextWrapsToTheNextRowAndTheLastColumnForgetsThePosition) {
  Write("abc", 0, 8);
  EXPECT_EQ(r_.TakeOutput(), At(0, 8) + kOff + "ab" + At(1, 0) + "c");
  Write("z", 1, 9);
  Write("w", 2, 0);  // after the last column the cursor is placed again
  EXPECT_EQ(r_.TakeOutput(), At(1, 9) + "z" + At(2, 0) + "w");
}

TEST(TerminalRendererGlyphs, CodePageGlyphsOrAsciiWithQuestionMarks) {
  const std::uint8_t text[] = {1, 'A', 0, 0xB3, 0x82, 127};
  TerminalRenderer utf8(TerminalCapabilities::CommonSubset(), 10, 2, GlyphSet::Utf8);
  utf8.SetTerminalCursor(0, 0);
  utf8.WriteCharStrAtt({text, sizeof text}, 0, 0, 7);
  EXPECT_EQ(utf8.TakeOutput(),
            "\x1b[m\xE2\x98\xBA"
            "A \xE2\x94\x82\xC3\xA9\xE2\x8C\x82");
  TerminalRenderer ascii(TerminalCapabilities::CommonSubset(), 10, 2, GlyphSet::Ascii);
  ascii.SetTerminalCursor(0, 0);
  ascii.WriteCharStrAtt({text, sizeof text}, 0, 0, 7);
  EXPECT_EQ(ascii.TakeOutput(), "\x1b[m?A ???");
}

TEST_F(TerminalRendererTest, RepeatedCellAlongTheRowAndBlanksToTheEdgeErased) {
  r_.WriteNCell(Cell{'-', 0x70}, 12, 3, 0);  // stops at the end of the screen
  EXPECT_EQ(r_.TakeOutput(), At(3, 0) + kOff + "\x1b[7m----------");
  EXPECT_EQ(r_.Screen().RowText(3), "----------");
  Write("ab", 1, 0);
  r_.TakeOutput();
  // Blanks that reach the right edge are one erase; a short blank tail is
  // written as blanks.
  r_.WriteNCell(Cell{' ', 7}, 10, 1, 0);
  EXPECT_EQ(r_.TakeOutput(), "\r\x1b[K");  // on the row already: back to its start
  r_.WriteNCell(Cell{' ', 7}, 2, 3, 8);
  EXPECT_EQ(r_.TakeOutput(), At(3, 8) + "  ");
}

TEST_F(TerminalRendererTest, OnlyTheFinalCursorPositionIsSent) {
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), "") << "nothing drawn: the terminal is left alone";
  Write("ab", 0, 0);
  r_.TakeOutput();
  EXPECT_TRUE(r_.SetCursorPosition(1, 1));
  EXPECT_TRUE(r_.SetCursorPosition(3, 2));
  EXPECT_FALSE(r_.SetCursorPosition(3, 10));  // past the edge: refused, unchanged
  EXPECT_EQ(r_.TakeOutput(), "");
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), At(3, 2));
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), "");
  Write("c", 0, 2);
  r_.PlaceTerminalCursor();  // drawing moved the terminal's cursor: it goes back
  EXPECT_EQ(r_.TakeOutput(), At(0, 2) + "c" + At(3, 2));
}

TEST_F(TerminalRendererTest, CursorVisibilityAndStyleChangeOnlyWhenTheyDiffer) {
  Write("a", 0, 0);
  r_.PlaceTerminalCursor();
  r_.TakeOutput();
  struct Step {
    CursorShape shape;
    std::string bytes;
  };
  const Step steps[] = {
      {{7, 7, false}, kHide},    {{7, 7, false}, ""},
      {{14, 14, true}, kNormal},  // the normal cursor: the terminal's own style
      {{4, 14, true}, kBlock},    // the insert cursor: a block
      {{4, 14, false}, kHide},   {{4, 14, true}, kBlock},
      {STARTUP_CURSOR, kReset},  // insert mode off: the terminal's own style again
      {{7, 7, false}, kHide},    {STARTUP_CURSOR, kNormal},  // given back once
  };
  for (const Step& step : steps) {
    r_.SetCursorShape(step.shape);
    EXPECT_EQ(r_.TakeOutput(), "");  // the terminal's cursor follows when it is placed
    EXPECT_EQ(r_.Screen().Shape(), step.shape);
    r_.PlaceTerminalCursor();
    EXPECT_EQ(r_.TakeOutput(), step.bytes) << step.shape.start << "," << step.shape.end;
  }
}

TEST_F(TerminalRendererTest, CursorHiddenAndShownBetweenPlacementsCostsNothing) {
  r_.SetCursorShape({7, 7, false});
  Write("ab", 0, 0);
  r_.SetCursorPosition(0, 2);
  r_.SetCursorShape({7, 7, true});
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), kOff + "ab");
  r_.SetCursorShape({7, 7, false});  // hidden at the end: hidden after the drawing
  Write("c", 0, 2);
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), "c" + At(0, 2) + kHide);
}

// A scroll of whole rows from the screen's top is line feeds on the window's
// last row (no scroll region): the rows that leave at the top go into the
// terminal's scrollback, which a region would not fill everywhere.
TEST_F(TerminalRendererTest, FullWidthScrollIsLineFeedsOnTheWindowsLastRow) {
  Write("row1", 1, 0);
  Write("row2", 2, 0);
  r_.TakeOutput();
  EXPECT_TRUE(r_.ScrollUp(0, 0, 2, 65535, 1, Cell{' ', 7}));
  // Under a blank key line the line feed waits for what comes next.
  EXPECT_EQ(r_.TakeOutput(), "");
  // From row 2, a line feed reaches the last row; one more scrolls.
  r_.PlaceTerminalCursor();
  EXPECT_TRUE(r_.TakeOutput().starts_with("\r\n\n"));
  EXPECT_EQ(r_.Screen().RowText(0), "row1      ");
  EXPECT_EQ(r_.Screen().RowText(1), "row2      ");
  EXPECT_EQ(r_.Screen().RowText(2), "          ");
}

// As many line feeds as there are rows with text to move; a carriage return
// first when the cursor stands elsewhere on the last row; a scroll that
// does not start at the screen's top row is drawn over in place.
TEST_F(TerminalRendererTest, ScrollsFeedOnlyTheRowsWithText) {
  struct Step {
    std::vector<std::pair<std::uint16_t, const char*>> rows;  // written first
    std::uint16_t top, lines;
    int cursorColumn;  // the terminal's cursor placed at (3, column) first; -1: not
    std::string bytes;
  };
  const Step steps[] = {
      {{{0, "x"}}, 0, 1, -1, At(3, 0) + "\n"},
      {{}, 0, 1, -1, ""},  // nothing on the window: nothing moves
      {{{2, "y"}}, 0, 2, 5, "\r\n\n"},
      // a carriage return and one row up are shorter than an address
      {{{1, "a"}, {2, "b"}}, 1, 1, -1, "\r\x1b[Ab\x1b[K" + kNextRow + "\x1b[K"},
  };
  for (const Step& step : steps) {
    for (const auto& [row, text] : step.rows) Write(text, row, 0);
    if (step.cursorColumn >= 0) {
      r_.SetCursorPosition(3, static_cast<std::uint16_t>(step.cursorColumn));
      r_.PlaceTerminalCursor();
    }
    r_.TakeOutput();
    r_.ScrollUp(step.top, 0, 2, 9, step.lines, Cell{' ', 7});
    EXPECT_EQ(r_.TakeOutput(), step.bytes) << step.top << " by " << step.lines;
  }
}

// The line end of a line with something on it, above a blank key line,
// leaves its line feed until the next one: the row written meanwhile stands
// on the window's last row, and the next line end (or anything drawn
// elsewhere, or the cursor's placement) sends the feed that puts it where
// the screen has it. The line end after it feeds at once, so that a prompt
// after two line ends is drawn where it stays.
TEST_F(TerminalRendererTest, LineEndUnderABlankKeyLineLeavesItsLineFeedToTheNextLine) {
  const auto scroll = [this] { r_.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7}); };
  Write("a", 2, 0);
  r_.TakeOutput();
  scroll();
  EXPECT_EQ(r_.TakeOutput(), "");
  Write("b", 2, 0);
  EXPECT_EQ(r_.TakeOutput(), kNextRow + "b") << "drawn on the window's last row";
  scroll();
  EXPECT_EQ(r_.TakeOutput(), "\r\n\n") << "the feed that waited, and its own";
  EXPECT_EQ(r_.Screen().RowText(0), "a         ");
  EXPECT_EQ(r_.Screen().RowText(1), "b         ");
  scroll();  // an empty line's end
  EXPECT_EQ(r_.TakeOutput(), "\n");
  Write("c", 2, 0);
  r_.TakeOutput();
  scroll();
  Write("d", 0, 0);
  EXPECT_EQ(r_.TakeOutput(), "\r\n\n" + At(0, 0) + "d") << "the feed before a row elsewhere";
  Write("e", 2, 0);
  scroll();
  Write("f", 2, 1);
  r_.SetCursorPosition(2, 2);
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), At(2, 0) + "e" + At(3, 1) + "f\r\n" + At(2, 2));
}

// The Linux console's ind is a line feed too.
TEST(TerminalRendererLinux, ScrollIsLineFeedsAtTheWindowsBottom) {
  const std::optional<TerminalCapabilities> linux = TerminalCapabilities::FromTerminfo("linux");
  if (!linux) GTEST_SKIP() << "terminfo has no linux entry";
  TerminalRenderer r(*linux, 10, 4, GlyphSet::Utf8);
  const std::uint8_t text[] = {'a', 'b'};
  r.WriteCharStrAtt({text, 1}, 0, 0, 7);
  r.WriteCharStrAtt({text + 1, 1}, 1, 0, 7);
  r.TakeOutput();
  r.ScrollUp(0, 0, 2, 9, 2, Cell{' ', 7});
  EXPECT_EQ(r.TakeOutput(), "\x1b[4;1H\n\n");
}

TEST_F(TerminalRendererTest, FillThatErasingCannotShowIsDrawn) {
  Write("x", 0, 0);
  r_.TakeOutput();
  r_.ScrollUp(0, 0, 1, 9, 1, Cell{' ', 0x70});  // reverse video is not erased: drawn
  EXPECT_EQ(r_.TakeOutput(), At(3, 0) + "\n" + At(1, 0) + kOff + "\x1b[7m          ");
  // Clearing the whole screen moves its rows with something on them up
  // into the scrollback, never erasing them.
  r_.ScrollUp(0, 0, 65535, 65535, 65535, Cell{' ', 7});
  EXPECT_EQ(r_.TakeOutput(), kOff + At(3, 0) + "\n\n");
  r_.ScrollUp(0, 0, 3, 9, 0, Cell{' ', 7});
  EXPECT_EQ(r_.TakeOutput(), "");
}

TEST_F(TerminalRendererTest, PartialWidthScrollRedrawsTheRectangle) {
  Write("abcdefghij", 0, 0);
  Write("ABCDEFGHIJ", 1, 0);
  r_.TakeOutput();
  EXPECT_TRUE(r_.ScrollUp(0, 2, 1, 4, 1, Cell{'.', 7}));
  EXPECT_EQ(r_.Screen().RowText(0), "abCDEfghij");
  EXPECT_EQ(r_.Screen().RowText(1), "AB...FGHIJ");
  EXPECT_EQ(r_.TakeOutput(), At(0, 2) + "CDE" + At(1, 2) + "...");
  EXPECT_FALSE(r_.ScrollUp(4, 0, 5, 9, 1, Cell{' ', 7}));  // below the screen
}

// A new mode makes the window blank by moving what it shows, down to the
// terminal's cursor, up into the scrollback (line feeds on its last row),
// and erasing the rows that were below the cursor; a terminal whose cursor
// is not known is taken to have it on its last row.
TEST(TerminalRendererModes, ModeResetPushesTheWindowIntoTheScrollback) {
  TerminalRenderer r(Xterm(), 12, 6, GlyphSet::Utf8);
  r.SetTerminalCursor(3, 0);
  r.SetMode(6, 2);
  EXPECT_EQ(r.TakeOutput(), kOff + At(5, 0) + "\n\n\n" + At(0, 0) + "\x1b[K" + kNextRow + "\x1b[K" +
                                kNextRow + "\x1b[K");
  EXPECT_EQ(r.Screen().Columns(), 6);
  EXPECT_EQ(r.Screen().Rows(), 2);
  // Nothing is drawn outside the mode's area afterwards: its rows end at its
  // last column, and the ending's row is below the mode.
  const std::uint8_t text[] = {'a', 'b'};
  r.WriteCharStrAtt({text, 2}, 0, 4, 7);
  r.SetCursorPosition(0, 0);
  r.TakeOutput();
  r.AppendEnding();
  EXPECT_EQ(r.TakeOutput(), kNextRow + "\x1b[K");

  TerminalRenderer unknown(Xterm(), 12, 4, GlyphSet::Utf8);
  unknown.SetMode(6, 2);
  EXPECT_TRUE(unknown.TakeOutput().starts_with(kOff + At(3, 0) + "\n\n\n" + At(0, 0)));
}

// A window narrower than the screen cuts its rows at the edge: nothing is
// wrapped by the terminal.
TEST(TerminalRendererPlacement, NarrowWindowCutsTheRows) {
  TerminalRenderer r(Xterm(), 6, 4, GlyphSet::Utf8);
  r.SetMode(10, 4);
  r.TakeOutput();
  r.WriteCharStrAtt(TypedBytes("abcdefghij"), 1, 0, 7);
  EXPECT_EQ(r.TakeOutput(), kNextRow + "abcdef");
  r.WriteCharStrAtt(TypedBytes("xy"), 2, 7, 7);  // beyond the edge: not drawn
  EXPECT_EQ(r.TakeOutput(), "");
  r.SetCursorPosition(2, 9);
  r.PlaceTerminalCursor();  // the cursor waits at the edge
  EXPECT_EQ(r.TakeOutput(), At(2, 5));
}

// A window with fewer rows than the screen: the key line (the last row) on
// the window's last row, the rows above it as a band that follows the
// cursor; rows that leave the band at its top scroll off into the
// terminal's history.
TEST(TerminalRendererPlacement, ShortWindowKeepsTheKeyLineAndTheCursorRowShown) {
  TerminalRenderer r(Xterm(), 10, 4, GlyphSet::Utf8);
  r.SetMode(10, 6);  // rows 0 to 4 above the key line, a band of 3 shown
  r.SetCursorPosition(0, 0);
  r.TakeOutput();
  for (std::uint16_t row = 0; row < 6; ++row) {
    const std::string text = "row" + std::to_string(row);
    r.WriteCharStrAtt(TypedBytes(text), row, 0, 7);
  }
  // The band shows rows 0 to 2 (the cursor is on row 0); row 5, the key line,
  // is on the window's last row; rows 3 and 4 are not shown.
  EXPECT_EQ(r.TakeOutput(), "row0" + kNextRow + "row1" + kNextRow + "row2" + kNextRow + "row5");
  // The cursor moves below the band: two line feeds on the last row push the
  // band's top rows into the scrollback, and the rows that come in are
  // drawn. The key line is erased before the line feeds (the row it leaves
  // for is blank then) and drawn once, with the cursor's placement.
  r.SetCursorPosition(4, 1);
  EXPECT_EQ(r.TakeOutput(), "\r\x1b[K\n\n" + At(1, 0) + "row3" + kNextRow + "row4");
  r.PlaceTerminalCursor();
  EXPECT_EQ(r.TakeOutput(), kNextRow + "row5" + At(2, 1));
  // The key line is always shown, wherever the band is.
  r.SetCursorPosition(5, 0);
  EXPECT_EQ(r.TakeOutput(), "");
  // Up again: the band's rows are drawn anew.
  r.SetCursorPosition(1, 0);
  EXPECT_EQ(r.TakeOutput(),
            At(0, 0) + "row1\x1b[K" + kNextRow + "row2\x1b[K" + kNextRow + "row3\x1b[K");
  // Down again: rows 1 and 2 are in the scrollback already, so the band is
  // drawn back down over them, not pushed a second time.
  r.SetCursorPosition(4, 0);
  EXPECT_EQ(r.TakeOutput(),
            At(0, 0) + "row2\x1b[K" + kNextRow + "row3\x1b[K" + kNextRow + "row4\x1b[K");
  // A scroll of the rows above the key line scrolls the band, the key line
  // erased first and drawn again with the cursor's placement.
  r.ScrollUp(0, 0, 4, 9, 1, Cell{' ', 7});
  EXPECT_EQ(r.TakeOutput(), "\r\n\x1b[K\n");
  r.PlaceTerminalCursor();
  EXPECT_EQ(r.TakeOutput(), "row5\r\x1b[A") << "drawn from where the line feeds left the cursor";
  EXPECT_EQ(r.Screen().RowText(4), "          ");
}

TEST(TerminalRendererPlacement, OneRowWindowShowsTheCursorRow) {
  TerminalRenderer r(Xterm(), 10, 1, GlyphSet::Utf8);
  r.SetMode(10, 3);
  r.SetCursorPosition(0, 0);
  r.TakeOutput();
  r.WriteCharStrAtt(TypedBytes("top"), 0, 0, 7);
  r.WriteCharStrAtt(TypedBytes("key"), 2, 0, 7);
  EXPECT_EQ(r.TakeOutput(), "top");
  // The cursor's visit to the key line (to draw it) moves nothing; parked
  // there (the key prompt) the key line's row is shown: the row shown before
  // goes up into the scrollback.
  r.SetCursorPosition(2, 0);
  r.WriteCharStrAtt(TypedBytes("KEY"), 2, 0, 7);
  r.SetCursorPosition(0, 3);
  r.PlaceTerminalCursor();
  EXPECT_EQ(r.TakeOutput(), "");
  r.SetCursorPosition(2, 3);
  r.PlaceTerminalCursor();
  EXPECT_EQ(r.TakeOutput(), "\r\nKEY");
  // At the end the key line is blanked, and the one row is used: a new row.
  r.AppendEnding();
  EXPECT_EQ(r.TakeOutput(), "\r\x1b[K\n\x1b[K");
}

// After a change of the window's size the rows are taken where the
// terminal's cursor says they went: moved by as many rows as the cursor's
// row moved (the rows the terminal pulled back from the scrollback are the
// last ones pushed), or, with no answer, what the window shows moves up
// into the scrollback and the screen is drawn anew. Either way every row
// the run owns is drawn again, and nothing is cleared.
TEST(TerminalRendererPlacement, ResizeFollowsTheRowsWhereTheTerminalMovedThem) {
  struct Case {
    const char* name;
    std::uint16_t columns, rows;
    std::optional<std::uint16_t> cursorRow;  // where the terminal reports the cursor's row
    std::string bytes;
  };
  const Case cases[] = {
      // 4 rows to 6: two rows pulled back from the scrollback at the top.
      {"GrownPulledBack", 10, 6, 4,
       At(2, 0) + kOff + "\x1b[97m\x1b[44mzero" + kOff + "\x1b[K" + kNextRow + "\x1b[K" + kNextRow +
           "two\x1b[K" + kNextRow + "key\x1b[K"},
      // 4 rows to 6: the rows stay, blank rows come in below.
      {"GrownBelow", 10, 6, 2,
       At(0, 0) + kOff + "\x1b[97m\x1b[44mzero" + kOff + "\x1b[K" + kNextRow + "\x1b[K" + kNextRow +
           "two\x1b[K" + kNextRow + "key\x1b[K"},
      // No answer: the window into the scrollback, the screen from the top.
      {"NoAnswer", 20, 6, std::nullopt,
       At(5, 0) + "\n\n\n\n\n\n" + At(0, 0) + kOff + "\x1b[97m\x1b[44mzero" + At(2, 0) + kOff +
           "two" + kNextRow + "key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRenderer r(Xterm(), 10, 4, GlyphSet::Utf8);
    r.Resize(10, 3, std::nullopt);
    EXPECT_EQ(r.TakeOutput(), "") << "nothing drawn yet: nothing sent";
    r.Resize(10, 4, std::nullopt);
    r.SetMode(10, 4);
    r.WriteCharStrAtt(TypedBytes("zero"), 0, 0, 0x1F);
    r.WriteCharStrAtt(TypedBytes("two"), 2, 0, 7);
    r.WriteCharStrAtt(TypedBytes("key"), 3, 0, 7);
    r.SetCursorPosition(2, 3);
    r.PlaceTerminalCursor();
    r.TakeOutput();
    r.Resize(c.columns, c.rows, c.cursorRow);
    EXPECT_EQ(r.Screen().Columns(), 10);
    EXPECT_EQ(r.TakeOutput(), c.bytes);
  }
}

// A change of width or height after which the terminal's rows are not where
// the cursor's move alone says: a terminal that wraps its rows anew (by its
// entry's name, tmux here) has every row of the run take the rows its
// written cells need, and every row from the run's first one on the window
// down is drawn again on a fresh row (the rows deleted: the wrapped rest of a
// row, the key line's too, goes, and no row is joined to the one above on a
// wider window); a terminal not known to wrap them anew leaves the rows wider than
// the new width, blanks written included, and those above, to the terminal
// (but not the rows of the line the cursor is on); kitty moves its rows up on a shorter window with
// text below the cursor. A 10 x 6 screen on as large a window; its last row is the key line.
TEST(TerminalRendererPlacement, ResizeFollowsRowsWrappedAnewOrRaised) {
  struct Case {
    const char* name;
    const char* terminal;
    std::vector<std::string> rows;  // rows 0 on, the last the cursor's (at its end)
    std::uint16_t columns, windowRows, cursorRow;
    std::string bytes;
  };
  const std::string k6 = "kkkkkk";
  const std::string kFreshRows = "\x1b[6M";  // dl: the window's six rows deleted
  const Case cases[] = {
      // The rows wrapped at 6 columns push the first two into the
      // scrollback (tmux keeps the cursor's row): "bb" on the window's top
      // row, the key line right under the rows and its rest erased.
      {"RewrappedRowsPushedUp",
       "tmux-256color",
       {"aaaaaaaaaa", "bb", "cccccccccc", "dd"},
       6,
       6,
       3,
       At(0, 0) + kFreshRows + "bb" + kNextRow + "cccccc" + At(2, 0) + "dd" + At(4, 0) + k6},
      // The same rows wrapped downwards (the cursor two rows lower).
      {"RewrappedRowsMovedDown",
       "tmux-256color",
       {"aaaaaaaaaa", "bb", "cccccccccc", "dd"},
       6,
       6,
       5,
       At(0, 0) + kFreshRows + "aaaaaa" + At(1, 0) + "bb" + kNextRow + "cccccc" + At(3, 0) + "dd" +
           At(5, 0) + k6},
      // Not known to wrap anew: a wide row and those above are the
      // terminal's; the line the cursor is on (its first row full, the
      // entry being typed) and the rows below are drawn.
      {"WideRowsAboveTheCursorsLineLeftToTheTerminal",
       "xterm-256color",
       {"aaaaaaaaaa", "bb", "cccccccccc", "dd"},
       6,
       6,
       3,
       At(1, 0) + "bb\x1b[K" + kNextRow + "cccccc" + At(3, 0) + "dd\x1b[K" + kNextRow + "\x1b[K" +
           kNextRow + k6},
      // A row of one letter and six blanks written is seven cells wide.
      {"WrittenBlanksCount",
       "xterm-256color",
       {"a      ", "b", "c", "dd"},
       6,
       6,
       3,
       At(1, 0) + "b\x1b[K" + kNextRow + "c\x1b[K" + kNextRow + "dd\x1b[K" + kNextRow + "\x1b[K" +
           kNextRow + k6},
      {"NarrowRowsRedrawn",
       "xterm-256color",
       {"a", "b", "c", "dd"},
       6,
       6,
       3,
       At(0, 0) + "a\x1b[K" + kNextRow + "b\x1b[K" + kNextRow + "c\x1b[K" + kNextRow + "dd\x1b[K" +
           kNextRow + "\x1b[K" + kNextRow + k6},
      // Two rows fewer: kitty has moved "a" and "b" into the scrollback.
      {"KittyRaisesItsRows",
       "xterm-kitty",
       {"a", "b", "c", "dd"},
       10,
       4,
       3,
       At(0, 0) + "c\x1b[K" + kNextRow + "dd\x1b[K" + kNextRow + "\x1b[K" + kNextRow +
           "kkkkkkkk\x1b[K"},
      // xterm keeps its top rows: the band moves up by a line feed.
      {"XtermKeepsItsRows",
       "xterm-256color",
       {"a", "b", "c", "dd"},
       10,
       4,
       3,
       "\r\n" + At(0, 0) + "b\x1b[K" + kNextRow + "c\x1b[K" + kNextRow + "dd\x1b[K" + kNextRow +
           "kkkkkkkk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TerminalCapabilities> caps = TerminalCapabilities::FromTerminfo(c.terminal);
    if (!caps) GTEST_SKIP() << "terminfo has no " << c.terminal;
    TerminalRenderer r(*caps, 10, 6, GlyphSet::Utf8);
    r.SetMode(10, 6);
    for (std::size_t row = 0; row < c.rows.size(); ++row)
      r.WriteCharStrAtt(TypedBytes(c.rows[row]), U16(row), 0, 7);
    r.WriteCharStrAtt(TypedBytes("kkkkkkkk"), 5, 0, 7);
    r.SetCursorPosition(U16(c.rows.size() - 1), U16(c.rows.back().size()));
    r.PlaceTerminalCursor();
    r.TakeOutput();
    r.Resize(c.columns, c.windowRows, c.cursorRow);
    EXPECT_EQ(r.TakeOutput(), c.bytes);
  }
}

// A band on a short window, its top rows in the scrollback, then a window
// narrower and taller: the terminal (tmux) brought the rows back from the
// scrollback above the wide row it wrapped anew; they are the run's again
// and drawn there, the rows from the wide one down on fresh rows.
TEST(TerminalRendererPlacement, RowsBroughtBackAboveARowWrappedAnew) {
  const std::optional<TerminalCapabilities> tmux =
      TerminalCapabilities::FromTerminfo("tmux-256color");
  if (!tmux) GTEST_SKIP() << "terminfo has no tmux-256color";
  TerminalRenderer r(*tmux, 10, 4, GlyphSet::Utf8);
  r.SetMode(10, 6);
  const char* rows[] = {"a", "b", "cccccccccc", "d", "ee", "kkkkkkkk"};
  for (std::uint16_t row = 0; row < 6; ++row) r.WriteCharStrAtt(TypedBytes(rows[row]), row, 0, 7);
  r.SetCursorPosition(4, 2);
  r.PlaceTerminalCursor();
  r.TakeOutput();  // "a" and "b" went up into the scrollback
  r.Resize(6, 6, 5);
  EXPECT_EQ(r.TakeOutput(), At(2, 0) + "\x1b[4M" + At(0, 0) + "a\x1b[K" + kNextRow + "b\x1b[K" +
                                kNextRow + "cccccc" + At(3, 0) + "d" + kNextRow + "ee" + kNextRow +
                                "kkkkkk");
}

// After a stop and continue the run goes on from the terminal's cursor: the
// rows above it are the shell's now and are left alone.
TEST_F(TerminalRendererTest, ReanchorGoesOnFromTheTerminalsCursor) {
  Write("top", 0, 0);
  Write("cur", 1, 0);
  r_.SetCursorPosition(1, 3);
  r_.PlaceTerminalCursor();
  r_.TakeOutput();
  r_.Reanchor(10, 4, 2, 0);
  // The screen must fit on the window: one line feed, then the cursor's row
  // on the row that was the terminal's cursor's and the rows below it.
  EXPECT_EQ(r_.TakeOutput(), kOff + "\n\n" + At(1, 0) + "cur\x1b[K" + kNextRow + "\x1b[K");
  r_.PlaceTerminalCursor();  // the cursor's shape is sent again
  EXPECT_EQ(r_.TakeOutput(), At(1, 3) + kNormal);
}

// The ending: the key line blanked, the colours and the region given back,
// the cursor visible in the terminal's own style at the start of an empty
// row below everything shown.
// Scrolls of the rows above the key line, as many as a write brings: the
// key line on the window's last row is erased before the first line feeds
// and drawn once, with the cursor's placement; an ending draws it not at all.
TEST_F(TerminalRendererTest, ScrollsUnderTheKeyLineDrawItOnce) {
  Write("a", 0, 0);
  Write("b", 1, 0);
  Write("c", 2, 0);
  Write("k y     z", 3, 0);
  r_.SetCursorPosition(2, 1);
  r_.PlaceTerminalCursor();
  r_.TakeOutput();
  const auto scrollAndWrite = [this](const char* text) {
    r_.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7});
    Write(text, 2, 0);
  };
  scrollAndWrite("d");
  scrollAndWrite("e");
  scrollAndWrite("f");
  // One erase of the key line's row, a line feed a scroll, each row moving
  // up blank from the key line's row: no erase but the one.
  EXPECT_EQ(r_.TakeOutput(), "\r\n\x1b[K\n\x1b[Ad\r\n\n\x1b[Ae\r\n\n\x1b[Af");
  // Drawn on its blank row: a run of blanks longer than the move over it is
  // stepped over, a shorter one written.
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), kNextRow + "k y\x1b[5Cz" + At(2, 1));
  scrollAndWrite("g");
  r_.AppendEnding();
  const std::string ending = r_.TakeOutput();
  EXPECT_EQ(ending.find('z'), std::string::npos) << test::Printable(ending);
  EXPECT_EQ(r_.Screen().RowText(3), "          ");
}

TEST_F(TerminalRendererTest, EndingLeavesTheCursorOnAnEmptyRowBelowTheText) {
  r_.AppendEnding();
  EXPECT_EQ(r_.TakeOutput(), "") << "nothing drawn: nothing to give back";
  struct Case {
    const char* name;
    std::uint16_t cursorRow, cursorColumn;
    std::vector<std::pair<std::uint16_t, const char*>> rows;
    std::string ending;
  };
  const Case cases[] = {
      {"AfterTheText", 1, 0, {{0, "Value 0"}}, "\x1b[K" + kNormal},
      {"OnTheTextsRow", 0, 7, {{0, "Value 12"}}, kNextRow + "\x1b[K" + kNormal},
      {"TextBelowTheCursor", 0, 0, {{1, "report"}}, At(2, 0) + "\x1b[K" + kNormal},
      {"KeyLineBlanked",
       1,
       0,
       {{0, "x"}, {3, "1  2"}},
       At(3, 0) + "\x1b[K" + At(1, 0) + "\x1b[K" + kNormal},
      {"TextOnTheRowAboveTheKeyLine", 2, 3, {{2, "end"}}, kNextRow + "\x1b[K" + kNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRenderer r(Xterm(), 10, 4, GlyphSet::Utf8);
    r.SetMode(10, 4);
    for (const auto& [row, text] : c.rows) r.WriteCharStrAtt(TypedBytes(text), row, 0, 7);
    r.SetCursorPosition(c.cursorRow, c.cursorColumn);
    r.SetCursorShape({7, 7, false});  // hidden, as while the program writes
    r.PlaceTerminalCursor();
    r.TakeOutput();
    const std::string ending = r.Ending();
    r.AppendEnding();
    EXPECT_EQ(r.TakeOutput(), ending) << "Ending tells what AppendEnding sends";
    EXPECT_EQ(ending, c.ending);
  }
}

TEST_F(TerminalRendererTest, EndingResetsTheColoursAndTheCursor) {
  Write("a", 0, 0, 0x1F);
  r_.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7});
  r_.SetCursorShape({4, 14, true});
  r_.SetCursorPosition(2, 0);
  r_.PlaceTerminalCursor();
  r_.TakeOutput();
  r_.AppendEnding();
  EXPECT_EQ(r_.TakeOutput(), "\x1b[K" + kReset) << "the insert cursor's style given back";
}

TEST_F(TerminalRendererTest, ConsoleTextMovesTheCursorAndScrollsAtTheBottom) {
  r_.SetCursorPosition(2, 0);
  const char text[] = "ab\tc\bd\r\nxyz\n\a";
  r_.ConsoleWrite(TypedBytes(text));
  // The line feed after "xyz" came at the last row: the whole screen scrolled.
  EXPECT_EQ(r_.Screen().RowText(1), "ab      d ");
  EXPECT_EQ(r_.Screen().RowText(2), "xyz       ");
  EXPECT_EQ(r_.Screen().RowText(3), "          ");
  EXPECT_EQ(r_.Screen().CursorRow(), 3);
  EXPECT_EQ(r_.Screen().CursorColumn(), 3);
  EXPECT_TRUE(r_.TakeOutput().ends_with("xyz\r\n\a"));
}

TEST_F(TerminalRendererTest, ConsoleTextWrapsAtTheRightEdge) {
  r_.SetCursorPosition(0, 8);
  r_.ConsoleWrite(TypedBytes("abc"));
  EXPECT_EQ(r_.Screen().RowText(0), "        ab");
  EXPECT_EQ(r_.Screen().RowText(1), "c         ");
  EXPECT_EQ(r_.Screen().CursorRow(), 1);
  EXPECT_EQ(r_.Screen().CursorColumn(), 1);
  r_.SetCursorPosition(0, 9);
  r_.ConsoleWrite(TypedBytes("\t"));  // a tab stops at the last column
  EXPECT_EQ(r_.Screen().CursorColumn(), 9);
}

}  // namespace
}  // namespace valscope
