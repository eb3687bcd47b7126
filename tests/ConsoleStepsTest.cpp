// The start-up preparation's decisions, each a value from values: the mode
// the screen reports, the adapter and display the device takes, and where
// the output starts.
#include <gtest/gtest.h>

#include "runtime/output/ConsoleSteps.h"

namespace valscope {
namespace {

// The braces set the remaining fields to zero, so a case differs from another only in the three
// values given here.
VIOMODEINFO Mode(std::uint8_t fbType, std::uint8_t colours, std::uint16_t columns) {
  VIOMODEINFO mode{};
  mode.fbType = fbType;
  mode.color = colours;
  mode.col = columns;
  mode.row = 25;
  return mode;
}

TEST(ConsoleSteps, TheScreensModeFound) {
  struct Case {
    const char* name;
    VIOMODEINFO mode;
    ScreenModeFound found;
  };
  // The last value found is the colour flag. In text it is 1 with colour burst and 0 without; in
  // four-colour graphics it is the reverse, 0 with burst and 1 without, which is why
  // PrepareConsole flips it for that mode.
  const Case cases[] = {
      {"Monochrome", Mode(0, COLOURS_NONE, 80), {ADAPTER_MODE_MONO, SCREEN_MODE_TEXT, 1}},
      {"Colour80", Mode(FBTYPE_NOT_MONO, COLOURS_16, 80), {3, SCREEN_MODE_TEXT, 1}},
      {"NoBurst80",
       Mode(FBTYPE_NOT_MONO | FBTYPE_NO_COLOUR_BURST, COLOURS_16, 80),
       {2, SCREEN_MODE_TEXT, 0}},
      {"Colour40", Mode(FBTYPE_NOT_MONO, COLOURS_16, 40), {1, SCREEN_MODE_TEXT, 1}},
      {"Graphics4",
       Mode(FBTYPE_NOT_MONO, COLOURS_4, 80),
       {ADAPTER_MODE_GRAPHICS_4, SCREEN_MODE_GRAPHICS_4, 0}},
      {"Graphics4NoBurst",
       Mode(FBTYPE_NOT_MONO | FBTYPE_NO_COLOUR_BURST, COLOURS_4, 80),
       {ADAPTER_MODE_GRAPHICS_4_NO_BURST, SCREEN_MODE_GRAPHICS_4, 1}},
      {"Graphics2",
       Mode(FBTYPE_NOT_MONO, COLOURS_2, 80),
       {ADAPTER_MODE_GRAPHICS_2, SCREEN_MODE_GRAPHICS_2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindScreenMode(c.mode), c.found);
  }
}

TEST(ConsoleSteps, TheAdapterAndDisplayInLineWithTheMode) {
  struct Case {
    const char* name;
    VIOCONFIGINFO reported;
    int adapterMode;
    VideoConfig taken;
  };
  const auto Config = [](std::uint16_t adapter, std::uint16_t display) {
    VIOCONFIGINFO config{};
    config.adapter = adapter;
    config.display = display;
    return config;
  };
  // The mode in force wins over the reported hardware. An EGA reported with a monochrome display
  // is taken as it is only if the mode agrees: in colour mode 3 it becomes a CGA with a colour
  // display. The pair 9 and 9 stands for types the device does not know.
  const Case cases[] = {
      {"VgaAsItIs", Config(ADAPTER_VGA, DISPLAY_PS2_COLOUR), 3, {ADAPTER_VGA, DISPLAY_PS2_COLOUR}},
      {"UnknownTypesAreColourGraphics", Config(9, 9), 3, {ADAPTER_CGA, DISPLAY_COLOUR}},
      {"EnhancedMonoDisplayColourMode",
       Config(ADAPTER_EGA, DISPLAY_MONOCHROME),
       3,
       {ADAPTER_CGA, DISPLAY_COLOUR}},
      {"EnhancedColourDisplayMonoMode",
       Config(ADAPTER_EGA, DISPLAY_COLOUR),
       ADAPTER_MODE_MONO,
       {ADAPTER_MONOCHROME, DISPLAY_MONOCHROME}},
      {"MonochromeAdapterColourMode",
       Config(ADAPTER_MONOCHROME, DISPLAY_MONOCHROME),
       3,
       {ADAPTER_CGA, DISPLAY_COLOUR}},
      {"ColourGraphicsMonoMode",
       Config(ADAPTER_CGA, DISPLAY_COLOUR),
       ADAPTER_MODE_MONO,
       {ADAPTER_EGA, DISPLAY_MONOCHROME}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TakeVideoConfig(c.reported, c.adapterMode), c.taken);
  }
}

TEST(ConsoleSteps, WhereTheOutputStarts) {
  struct Case {
    const char* name;
    bool resetPending;
    std::uint16_t row, column;
    StartPosition start;
  };
  // The row and column given count from 0 and the start position from 1, so 4 and 10 become 5 and
  // 11. On a screen of 25 rows, row 24 is the last one and the start moves up to 24; row 23 also
  // gives 24, and only the flag at the end tells the two apart. A pending reset ignores the
  // cursor.
  const Case cases[] = {
      {"AtTheCursor", false, 4, 10, {5, 11, false}},
      {"ResetStartsTopLeft", true, 4, 10, {1, 1, false}},
      {"OnTheLastRowMovesUp", false, 24, 0, {24, 1, true}},
      {"AboveTheLastRow", false, 23, 0, {24, 1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindStartPosition(c.resetPending, c.row, c.column, 25), c.start);
  }
}

}  // namespace
}  // namespace valscope
