// The placement of the text screen's rows on the window, on its own: which
// window row shows which screen row, and where the rows go for a cursor row,
// for the window sizes people have (taller, as tall, shorter, two rows, one).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/terminal/WindowPlacement.h"

namespace valscope {
namespace {

TEST(WindowPlacement, MapsScreenRowsToWindowRowsAndBack) {
  struct Case {
    const char* name;
    WindowPlacement place;
    int row;
    std::optional<int> windowRow;
  };
  const Case cases[] = {
      {"TallerFromTheTop", {25, 40, 0}, 3, 3},
      {"TallerKeyLineRightBelow", {25, 40, 0}, 24, 24},
      {"TallerLowered", {25, 40, 5}, 24, 29},
      {"AsTall", {25, 25, 0}, 23, 23},
      {"BandAtTheBottom", {25, 24, -1}, 1, 0},
      {"BandAtTheBottomHidesTheTopRow", {25, 24, -1}, 0, std::nullopt},
      {"BandKeyLineOnTheLastRow", {25, 24, -1}, 24, 23},
      {"BandUpKeyLineStillOnTheLastRow", {25, 10, -3}, 24, 9},
      {"BandUpHidesRowsBehindTheKeyLine", {25, 10, -3}, 12, std::nullopt},
      {"TwoRowsBandOfOne", {25, 2, -23}, 23, 0},
      {"TwoRowsKeyLine", {25, 2, -23}, 24, 1},
      {"OneRowShowsOnlyTheRowAtTheOrigin", {25, 1, -24}, 24, 0},
      {"OneRowNothingElse", {25, 1, -24}, 23, std::nullopt},
      {"ScrolledIntoTheScrollback", {25, 40, -3}, 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.place.WindowRowOf(c.row), c.windowRow);
    if (c.windowRow) {
      EXPECT_EQ(c.place.ScreenRowOf(*c.windowRow), c.row);
    }
  }
  // Window rows below the key line of a taller window show no screen row.
  EXPECT_EQ((WindowPlacement{25, 40, 0}).ScreenRowOf(30), std::nullopt);
}

TEST(WindowPlacement, OriginForTheCursorRow) {
  struct Case {
    const char* name;
    WindowPlacement place;
    int cursorRow;
    bool follow;
    int origin;
  };
  const Case cases[] = {
      // A window with the screen's rows or more keeps them where they stand
      // while the whole screen fits.
      {"TallerStays", {25, 40, 0}, 10, false, 0},
      {"TallerLoweredStays", {25, 40, 15}, 10, false, 15},
      {"TallerTooLowMovesUp", {25, 40, 20}, 10, false, 15},
      {"AsTallStays", {25, 25, 0}, 24, false, 0},
      // A shorter window: the band moves only as far as the cursor needs,
      // never above the screen's top nor below its key line.
      {"BandFollowsTheCursorDown", {25, 24, 0}, 23, false, -1},
      {"BandStaysWhileTheCursorIsInIt", {25, 24, 0}, 10, false, 0},
      {"BandMovesUpToTheCursor", {25, 10, -15}, 3, false, -3},
      {"BandNeverBelowTheKeyLine", {25, 10, -10}, 23, false, -15},
      // A grown window whose terminal kept its rows at the top: the band
      // stays where they are rather than show rows of the scrollback again.
      {"BandLeftWhereTheTerminalKeptIt", {25, 24, -13}, 23, false, -13},
      {"CursorOnTheKeyLineMovesNothing", {25, 10, -4}, 24, false, -4},
      {"TwoRows", {25, 2, 0}, 23, false, -23},
      {"OneRowShowsTheCursorRow", {25, 1, 0}, 7, false, -7},
      {"OneRowStaysWhileTheKeyLineIsDrawn", {25, 1, -7}, 24, false, -7},
      // Following others' text: the rows stay while the cursor's row shows.
      {"FollowStaysBelowTheScreensFit", {25, 24, 10}, 3, true, 10},
      {"FollowMovesUpOnlyToShowTheCursor", {25, 24, 10}, 20, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.place.OriginFor(c.cursorRow, c.follow), c.origin);
  }
}

// The cursor parked for a key: a one-row window shows its row, the key line
// too (the key prompt); otherwise as OriginFor.
TEST(WindowPlacement, ParkedOriginShowsTheCursorRow) {
  EXPECT_EQ((WindowPlacement{25, 1, -7}).ParkedOriginFor(24), -24);
  EXPECT_EQ((WindowPlacement{25, 1, -7}).ParkedOriginFor(8), -8);
  EXPECT_EQ((WindowPlacement{25, 10, -4}).ParkedOriginFor(24), -4);
}

}  // namespace
}  // namespace valscope
