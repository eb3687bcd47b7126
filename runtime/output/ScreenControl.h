// The console device's characters: the screen control functions it performs
// instead of showing a glyph, the prefix of raw output, and the glyphs that
// stand in for control characters while the key line is drawn.
#pragma once

#include <cstdint>

namespace valscope {

enum ScreenControl : std::uint8_t {
  SCREEN_BELL = 7,
  SCREEN_BACKSPACE = 8,  // through the raw prefix only
  SCREEN_TAB = 9,
  SCREEN_LINE_FEED = 10,
  SCREEN_VIEW_TOP = 11,
  SCREEN_CLEAR = 12,
  SCREEN_CARRIAGE_RETURN = 13,
  SCREEN_KEY_LINE = 21,  // through the raw prefix only
  SCREEN_RIGHT = 28,
  SCREEN_LEFT = 29,
  SCREEN_UP = 30,
  SCREEN_DOWN = 31,
};

// Under raw output the next character after this one is a control function,
// and the prefix twice is the character 255 itself.
constexpr std::uint8_t RAW_PREFIX = 0xFF;

// Code page 437 glyphs that show control characters on the key line.
enum KeyLineGlyph : std::uint8_t {
  GLYPH_NOTES = 14,
  GLYPH_POINTER_RIGHT = 16,
  GLYPH_POINTER_LEFT = 17,
  GLYPH_BAR = 22,
  GLYPH_ARROW_UP = 24,
  GLYPH_ARROW_DOWN = 25,
  GLYPH_ARROW_RIGHT = 26,
  GLYPH_ARROW_LEFT = 27,
  GLYPH_HOUSE = 127,
  GLYPH_SQUARE = 254,
};

}  // namespace valscope
