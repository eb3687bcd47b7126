// The console device's characters: the screen control functions it performs
// instead of showing a glyph, the prefix of raw output, and the glyphs that
// stand in for control characters while the key line is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Whether any of the bytes is below 32, a word at a time: a byte below 32 is
// one that subtracting 32 takes below zero while its own top bit is clear.
// Words that overlap cover a run that is no multiple of the word's size.
template <typename Word>
inline bool WordHasControlCharacter(const std::uint8_t* p) {
  constexpr Word kThirtyTwos = static_cast<Word>(0x2020202020202020u);
  constexpr Word kTopBits = static_cast<Word>(0x8080808080808080u);
  Word word;
  std::memcpy(&word, p, sizeof word);
  return ((word - kThirtyTwos) & ~word & kTopBits) != 0;
}

inline bool HasControlCharacter(const std::uint8_t* p, std::size_t n) {
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      if (WordHasControlCharacter<std::uint64_t>(p + i)) return true;
    }
    return WordHasControlCharacter<std::uint64_t>(p + n - 8);
  }
  if (n >= 4) {
    return WordHasControlCharacter<std::uint32_t>(p) ||
           WordHasControlCharacter<std::uint32_t>(p + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < 32) return true;
  }
  return false;
}

}  // namespace valscope
