// The decisions of the console's start-up preparation, as values from
// values: what the screen's mode is, which adapter and display the device
// takes them for, and where the output starts. The screen mode carries them
// out; they are tested on their own by a table.
#pragma once

#include <cstdint>

#include "platform/os2/Os2Services.h"

namespace valscope {

// Adapter mode numbers: the monochrome text mode, and the 40 and 80 column
// text modes without colour (one more with colour).
constexpr std::uint8_t ADAPTER_MODE_MONO = 7;
constexpr std::uint8_t ADAPTER_MODE_TEXT_40 = 0;
constexpr std::uint8_t ADAPTER_MODE_TEXT_80 = 2;
// The graphics modes: 4 colours, with and without colour burst, and 2 colours.
constexpr std::uint8_t ADAPTER_MODE_GRAPHICS_4 = 4;
constexpr std::uint8_t ADAPTER_MODE_GRAPHICS_4_NO_BURST = 5;
constexpr std::uint8_t ADAPTER_MODE_GRAPHICS_2 = 6;

// The screen mode of an adapter mode: text, 4-colour or 2-colour graphics.
constexpr int SCREEN_MODE_TEXT = 0;
constexpr int SCREEN_MODE_GRAPHICS_4 = 1;
constexpr int SCREEN_MODE_GRAPHICS_2 = 2;

// What the mode the screen reports is.
struct ScreenModeFound {
  int adapterMode;
  int screenMode;
  std::uint8_t colourFlag;
  bool operator==(const ScreenModeFound&) const = default;
};

// The adapter and display types, as the device takes them.
struct VideoConfig {
  std::uint16_t adapter;
  std::uint16_t display;
  bool operator==(const VideoConfig&) const = default;
};

// Where the output starts (1-based), and whether that was on the last row,
// which the first screen use scrolls away.
struct StartPosition {
  std::uint8_t row;
  std::uint8_t column;
  bool onLastRow;
  bool operator==(const StartPosition&) const = default;
};

constexpr ScreenModeFound FindScreenMode(const VIOMODEINFO& mode) {
  const int noBurst = (mode.fbType & FBTYPE_NO_COLOUR_BURST) ? 1 : 0;
  int m = 0;
  if (mode.fbType == 0 && mode.color == COLOURS_NONE)
    m = ADAPTER_MODE_MONO;
  else if (mode.color == COLOURS_2)
    m = ADAPTER_MODE_GRAPHICS_2;
  else if (mode.color == COLOURS_4)
    m = noBurst ? ADAPTER_MODE_GRAPHICS_4_NO_BURST : ADAPTER_MODE_GRAPHICS_4;
  else
    m = (mode.col == 80 ? ADAPTER_MODE_TEXT_80 : ADAPTER_MODE_TEXT_40) + 1 - noBurst;
  int screenMode = SCREEN_MODE_TEXT;
  if (m == ADAPTER_MODE_GRAPHICS_4 || m == ADAPTER_MODE_GRAPHICS_4_NO_BURST)
    screenMode = SCREEN_MODE_GRAPHICS_4;
  else if (m == ADAPTER_MODE_GRAPHICS_2)
    screenMode = SCREEN_MODE_GRAPHICS_2;
  const auto colourFlag =
      static_cast<std::uint8_t>(screenMode <= SCREEN_MODE_GRAPHICS_4 ? (m & 1) : 0);
  return {m, screenMode, colourFlag};
}

// Types beyond the known ones count as a colour graphics adapter and a
// colour display; then adapter and display are brought in line with the
// mode (a colour mode on a monochrome adapter is a colour graphics one, and
// so on).
constexpr VideoConfig TakeVideoConfig(VIOCONFIGINFO reported, int adapterMode) {
  std::uint16_t adapter = reported.adapter;
  std::uint16_t display = reported.display;
  if (adapter > ADAPTER_VGA) adapter = ADAPTER_CGA;
  if (display > DISPLAY_PS2_COLOUR) display = DISPLAY_COLOUR;
  const bool colourMode = adapterMode != ADAPTER_MODE_MONO;
  const bool monoOrPs2Display = display == DISPLAY_MONOCHROME ||
                                display == DISPLAY_PS2_MONOCHROME || display == DISPLAY_PS2_COLOUR;
  const bool colourDisplay = display == DISPLAY_COLOUR || display == DISPLAY_ENHANCED_COLOUR;
  if ((adapter == ADAPTER_EGA && monoOrPs2Display && colourMode) ||
      (adapter == ADAPTER_MONOCHROME && colourMode))
    return {ADAPTER_CGA, DISPLAY_COLOUR};
  if (adapter == ADAPTER_EGA && colourDisplay && !colourMode)
    return {ADAPTER_MONOCHROME, DISPLAY_MONOCHROME};
  if (adapter == ADAPTER_CGA && !colourMode) return {ADAPTER_EGA, DISPLAY_MONOCHROME};
  return {adapter, display};
}

// From the cursor (0-based) the screen reported, or the top left after a
// pending reset; a start on the last row moves up one.
constexpr StartPosition FindStartPosition(bool resetPending, std::uint16_t row,
                                          std::uint16_t column, std::uint8_t height) {
  StartPosition start{1, 1, false};
  if (!resetPending)
    start = {static_cast<std::uint8_t>(row + 1), static_cast<std::uint8_t>(column + 1), false};
  if (start.row == height) {
    --start.row;
    start.onLastRow = true;
  }
  return start;
}

}  // namespace valscope
