#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/TerminalRenderer.h"

namespace valscope {
namespace {

const std::uint8_t* Bytes(const char* text) {
  return reinterpret_cast<const std::uint8_t*>(text);
}
std::uint16_t Length(const char* text) {
  return static_cast<std::uint16_t>(std::char_traits<char>::length(text));
}

TEST(AttributeSgrTest, DefaultReverseAndSixteenColours) {
  const std::pair<std::uint8_t, const char*> cases[] = {
      {0x07, "\x1b[0m"},         {0x70, "\x1b[0;7m"},        // default, reverse
      {0x00, "\x1b[0;30;40m"},   {0x1F, "\x1b[0;97;44m"},    // bright white on blue
      {0x4E, "\x1b[0;93;41m"},   {0x21, "\x1b[0;34;42m"},    // yellow on red, blue on green
      {0x63, "\x1b[0;36;43m"},   {0x0C, "\x1b[0;91;40m"},    // cyan on brown, light red
      {0x87, "\x1b[0;37;40;5m"}, {0xF0, "\x1b[0;30;47;5m"},  // blink bit
  };
  for (const auto& [attr, sgr] : cases) EXPECT_EQ(AttributeSgr(attr), sgr) << int{attr};
}

class TerminalRendererTest : public ::testing::Test {
 protected:
  // A terminal of 10 columns and 4 rows, whose cursor is known to be at the top left.
  TerminalRendererTest() : r_(10, 4, GlyphSet::Utf8) { r_.SetTerminalCursor(0, 0); }
  void Write(const char* text, std::uint16_t row, std::uint16_t column, std::uint8_t attr = 7) {
    r_.WriteCharStrAtt(Bytes(text), Length(text), row, column, attr);
  }
  TerminalRenderer r_;
};

TEST_F(TerminalRendererTest, WritesMoveAndColourOnlyWhenNeeded) {
  Write("Hi", 2, 4);
  EXPECT_EQ(r_.TakeOutput(), "\x1b[3;5H\x1b[0mHi");
  Write("!", 2, 6);  // the terminal's cursor is already there, colours unchanged
  EXPECT_EQ(r_.TakeOutput(), "!");
  Write("x", 2, 7, 0x1F);
  EXPECT_EQ(r_.TakeOutput(), "\x1b[0;97;44mx");
  Write("y", 0, 0, 0x1F);
  EXPECT_EQ(r_.TakeOutput(), "\x1b[Hy");  // the first row and column go without saying
  EXPECT_EQ(r_.Screen().RowText(2), "    Hi!x  ");
  EXPECT_EQ(r_.Screen().At(2, 7).attr, 0x1F);
  EXPECT_EQ(r_.Screen().CursorRow(), 0);  // writing cells does not move the cursor
  EXPECT_EQ(r_.Screen().CursorColumn(), 0);
}

TEST_F(TerminalRendererTest, TextWrapsToTheNextRowAndTheLastColumnForgetsThePosition) {
  Write("abc", 0, 8);
  EXPECT_EQ(r_.TakeOutput(), "\x1b[;9H\x1b[0mab\x1b[2Hc");
  Write("z", 1, 9);
  Write("w", 2, 0);  // after the last column the cursor is placed again
  EXPECT_EQ(r_.TakeOutput(), "\x1b[2;10Hz\x1b[3Hw");
}

TEST(TerminalRendererGlyphs, CodePageGlyphsOrAsciiWithQuestionMarks) {
  const std::uint8_t text[] = {1, 'A', 0, 0xB3, 0x82, 127};
  TerminalRenderer utf8(10, 2, GlyphSet::Utf8);
  utf8.SetTerminalCursor(0, 0);
  utf8.WriteCharStrAtt(text, sizeof text, 0, 0, 7);
  EXPECT_EQ(utf8.TakeOutput(),
            "\x1b[0m\xE2\x98\xBA"
            "A \xE2\x94\x82\xC3\xA9\xE2\x8C\x82");
  TerminalRenderer ascii(10, 2, GlyphSet::Ascii);
  ascii.SetTerminalCursor(0, 0);
  ascii.WriteCharStrAtt(text, sizeof text, 0, 0, 7);
  EXPECT_EQ(ascii.TakeOutput(), "\x1b[0m?A ???");
}

TEST_F(TerminalRendererTest, RepeatedCellAlongTheRow) {
  r_.WriteNCell(Cell{'-', 0x70}, 12, 3, 0);  // stops at the end of the screen
  EXPECT_EQ(r_.TakeOutput(), "\x1b[4H\x1b[0;7m----------");
  EXPECT_EQ(r_.Screen().RowText(3), "----------");
}

TEST_F(TerminalRendererTest, OnlyTheFinalCursorPositionIsSent) {
  EXPECT_TRUE(r_.SetCursorPosition(1, 1));
  EXPECT_TRUE(r_.SetCursorPosition(3, 2));
  EXPECT_FALSE(r_.SetCursorPosition(3, 10));  // past the edge: refused, unchanged
  EXPECT_EQ(r_.TakeOutput(), "");
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), "\x1b[4;3H");
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), "");
  Write("ab", 0, 0);
  r_.PlaceTerminalCursor();  // drawing moved the terminal's cursor: it goes back
  EXPECT_EQ(r_.TakeOutput(), "\x1b[H\x1b[0mab\x1b[4;3H");
}

TEST_F(TerminalRendererTest, CursorVisibilityAndStyleChangeOnlyWhenTheyDiffer) {
  struct Step {
    CursorShape shape;
    const char* bytes;
  };
  const Step steps[] = {
      {{7, 7, false}, "\x1b[?25l"},  {{7, 7, false}, ""},
      {{14, 14, true}, "\x1b[?25h"},  // the normal cursor: terminal's own style
      {{4, 14, true}, "\x1b[2 q"},    // insert cursor: a block
      {{4, 14, false}, "\x1b[?25l"}, {{4, 14, true}, "\x1b[?25h"},  // still a block
      {STARTUP_CURSOR, "\x1b[0 q"},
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
  EXPECT_EQ(r_.TakeOutput(), "\x1b[0mab");
  r_.SetCursorShape({7, 7, false});  // hidden at the end: hidden after the drawing
  Write("c", 0, 2);
  r_.PlaceTerminalCursor();
  EXPECT_EQ(r_.TakeOutput(), "c\x1b[;3H\x1b[?25l");
}

TEST_F(TerminalRendererTest, RestoreGivesBackColoursCursorAndStyle) {
  r_.AppendRestore();
  EXPECT_EQ(r_.TakeOutput(), "");  // nothing was changed
  Write("a", 0, 0, 0x1F);
  r_.SetCursorShape({4, 14, true});
  r_.PlaceTerminalCursor();
  r_.SetCursorShape({7, 7, false});
  r_.PlaceTerminalCursor();
  r_.TakeOutput();
  r_.AppendRestore();
  EXPECT_EQ(r_.TakeOutput(), "\x1b[0m\x1b[?25h\x1b[0 q");
  r_.SetCursorShape({4, 14, false});  // never shown: nothing to give back
  r_.SetCursorPosition(2, 3);
  r_.AppendRestore();
  EXPECT_EQ(r_.TakeOutput(), "\x1b[3;4H");  // the cursor goes where the model's is
}

// The region is reset with the cursor saved and put back, so that it stays
// where the output ended.
TEST_F(TerminalRendererTest, RestoreResetsTheScrollRegionKeepingTheCursor) {
  r_.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7});
  Write("a", 2, 0);
  r_.SetCursorPosition(2, 1);
  r_.TakeOutput();
  r_.AppendRestore();
  EXPECT_EQ(r_.TakeOutput(),
            "\0337\x1b[r\0338");  // ESC 7, CSI r, ESC 8
  r_.AppendRestore();
  EXPECT_EQ(r_.TakeOutput(), "");
}

TEST_F(TerminalRendererTest, FullWidthScrollUsesAScrollRegion) {
  Write("row1", 1, 0);
  Write("row2", 2, 0);
  r_.TakeOutput();
  EXPECT_TRUE(r_.ScrollUp(0, 0, 2, 65535, 1, Cell{' ', 7}));
  EXPECT_EQ(r_.TakeOutput(), "\x1b[1;3r\x1b[1S");
  EXPECT_EQ(r_.Screen().RowText(0), "row1      ");
  EXPECT_EQ(r_.Screen().RowText(1), "row2      ");
  EXPECT_EQ(r_.Screen().RowText(2), "          ");
  r_.PlaceTerminalCursor();  // setting the region homed the terminal's cursor
  EXPECT_EQ(r_.TakeOutput(), "");
}

// The region stays set: it is sent again only for other lines. A line feed
// scrolls by one when the cursor is in the first column of the region's
// bottom row.
TEST_F(TerminalRendererTest, ScrollRegionStaysSetUntilAScrollNeedsAnother) {
  struct Step {
    std::uint16_t top, bottom, lines;
    bool cursorAtBottomLeft;  // the terminal's cursor placed at (bottom, 0) first
    const char* bytes;
  };
  const Step steps[] = {
      {0, 2, 1, false, "\x1b[0m\x1b[1;3r\x1b[1S"},
      {0, 2, 1, false, "\x1b[1S"},
      {0, 2, 1, true, "\n"},
      {0, 2, 2, true, "\x1b[2S"},
      {1, 2, 1, true, "\x1b[2;3r\x1b[1S"},  // the new region homed the cursor
      {0, 3, 1, false, "\x1b[r\x1b[1S"},    // the whole screen: no region
      {0, 3, 1, true, "\n"},
      {0, 2, 1, false, "\x1b[1;3r\x1b[1S"},
  };
  for (const Step& step : steps) {
    if (step.cursorAtBottomLeft) {
      r_.SetCursorPosition(step.bottom, 0);
      r_.PlaceTerminalCursor();
      r_.TakeOutput();
    }
    r_.ScrollUp(step.top, 0, step.bottom, 9, step.lines, Cell{' ', 7});
    EXPECT_EQ(r_.TakeOutput(), step.bytes) << step.top << "-" << step.bottom;
  }
}

TEST(TerminalRendererRegion, RegionIsSetAgainWhenTheTerminalMayHaveDroppedIt) {
  bool lost = false;
  TerminalRenderer r(10, 4, GlyphSet::Utf8, [&lost] { return std::exchange(lost, false); });
  r.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7});
  EXPECT_EQ(r.TakeOutput(), "\x1b[0m\x1b[1;3r\x1b[1S");
  lost = true;
  r.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7});
  EXPECT_EQ(r.TakeOutput(), "\x1b[1;3r\x1b[1S");
  r.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7});
  EXPECT_EQ(r.TakeOutput(), "\x1b[1S");
  lost = true;
  r.ScrollUp(0, 0, 3, 9, 1, Cell{' ', 7});  // even the whole screen is set explicitly
  EXPECT_EQ(r.TakeOutput(), "\x1b[r\x1b[1S");
}

TEST_F(TerminalRendererTest, ScrollRegionTakesTheFillBackgroundOrDrawsTheFill) {
  r_.ScrollUp(1, 0, 3, 9, 2, Cell{' ', 0x17});
  EXPECT_EQ(r_.TakeOutput(), "\x1b[0;37;44m\x1b[2;4r\x1b[2S");
  r_.ScrollUp(0, 0, 1, 9, 1, Cell{' ', 0x70});  // reverse video is not erased: drawn
  EXPECT_EQ(r_.TakeOutput(), "\x1b[0;7m\x1b[1;2r\x1b[1S\x1b[2H          ");
  r_.ScrollUp(0, 0, 65535, 65535, 65535, Cell{' ', 7});  // clears the whole screen
  EXPECT_EQ(r_.TakeOutput(), "\x1b[0m\x1b[r\x1b[4S");
  r_.ScrollUp(0, 0, 3, 9, 0, Cell{' ', 7});
  EXPECT_EQ(r_.TakeOutput(), "");
}

// After a stop the terminal is brought to a known state; the model is drawn
// again on it from there.
TEST_F(TerminalRendererTest, ClearingTheTerminalStartsFromAKnownState) {
  Write("a", 0, 0, 0x1F);
  r_.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 0x1F});
  r_.SetCursorShape({7, 7, false});
  r_.PlaceTerminalCursor();
  r_.TakeOutput();
  r_.ClearTerminal();
  EXPECT_EQ(r_.TakeOutput(), "\x1b[0m\x1b[?25h\x1b[0 q\x1b[r\x1b[2J");
  EXPECT_EQ(r_.Screen().RowText(3), "          ");
  EXPECT_EQ(r_.Screen().Shape(), (CursorShape{7, 7, false}));
  Write("b", 0, 0);  // the cursor is at home, the colours are the default ones
  r_.PlaceTerminalCursor();
  r_.ScrollUp(0, 0, 2, 9, 1, Cell{' ', 7});
  EXPECT_EQ(r_.TakeOutput(), "b\x1b[H\x1b[?25l\x1b[1;3r\x1b[1S");
}

TEST_F(TerminalRendererTest, PartialWidthScrollRedrawsTheRectangle) {
  Write("abcdefghij", 0, 0);
  Write("ABCDEFGHIJ", 1, 0);
  r_.TakeOutput();
  EXPECT_TRUE(r_.ScrollUp(0, 2, 1, 4, 1, Cell{'.', 7}));
  EXPECT_EQ(r_.Screen().RowText(0), "abCDEfghij");
  EXPECT_EQ(r_.Screen().RowText(1), "AB...FGHIJ");
  EXPECT_EQ(r_.TakeOutput(), "\x1b[;3HCDE\x1b[2;3H...");
  EXPECT_FALSE(r_.ScrollUp(4, 0, 5, 9, 1, Cell{' ', 7}));  // below the screen
}

TEST(TerminalRendererModes, ModeLargerOrSmallerThanTheTerminal) {
  TerminalRenderer r(10, 4, GlyphSet::Utf8);
  r.SetMode(10, 4);
  EXPECT_EQ(r.TakeOutput(), "\x1b[0m\x1b[2J");
  r.SetMode(6, 2);  // covers part of the terminal: only that part is cleared
  EXPECT_EQ(r.TakeOutput(), "\x1b[H\x1b[6X\x1b[2H\x1b[6X");
  r.SetMode(12, 6);  // reaches past the terminal: what lies outside is not drawn
  r.TakeOutput();
  const std::uint8_t text[] = {'a', 'b', 'c', 'd'};
  r.WriteCharStrAtt(text, 4, 5, 0, 7);
  r.WriteCharStrAtt(text, 4, 0, 8, 7);
  EXPECT_EQ(r.TakeOutput(), "\x1b[;9Hab");
  EXPECT_EQ(r.Screen().RowText(0), "        abcd");
  // A full-width scroll whose rows reach below the terminal draws the rows
  // that come up from there.
  r.WriteCharStrAtt(text, 4, 4, 0, 7);
  r.TakeOutput();
  r.ScrollUp(0, 0, 5, 11, 1, Cell{' ', 7});
  EXPECT_EQ(r.TakeOutput(), "\x1b[1S\x1b[4Habcd      ");  // the whole terminal: no region
}

TEST_F(TerminalRendererTest, ConsoleTextMovesTheCursorAndScrollsAtTheBottom) {
  r_.SetCursorPosition(2, 0);
  const char text[] = "ab\tc\bd\r\nxyz\n\a";
  r_.ConsoleWrite(Bytes(text), sizeof text - 1);
  // The line feed after "xyz" came at the last row: the whole screen scrolled.
  EXPECT_EQ(r_.Screen().RowText(1), "ab      d ");
  EXPECT_EQ(r_.Screen().RowText(2), "xyz       ");
  EXPECT_EQ(r_.Screen().RowText(3), "          ");
  EXPECT_EQ(r_.Screen().CursorRow(), 3);
  EXPECT_EQ(r_.Screen().CursorColumn(), 3);
  EXPECT_TRUE(r_.TakeOutput().ends_with("xyz\x1b[1S\a"));
}

TEST_F(TerminalRendererTest, ConsoleTextWrapsAtTheRightEdge) {
  r_.SetCursorPosition(0, 8);
  r_.ConsoleWrite(Bytes("abc"), 3);
  EXPECT_EQ(r_.Screen().RowText(0), "        ab");
  EXPECT_EQ(r_.Screen().RowText(1), "c         ");
  EXPECT_EQ(r_.Screen().CursorRow(), 1);
  EXPECT_EQ(r_.Screen().CursorColumn(), 1);
  r_.SetCursorPosition(0, 9);
  r_.ConsoleWrite(Bytes("\t"), 1);  // a tab stops at the last column
  EXPECT_EQ(r_.Screen().CursorColumn(), 9);
}

}  // namespace
}  // namespace valscope
