/*
 * Checks the conversions between code page 437 bytes, Unicode characters and UTF-8 text. A code
 * goes through Cp437Glyph to a character and AppendUtf8 writes that character as bytes, while
 * Cp437FromUnicode leads back from the character to the code. Samples from the page's regions, the
 * round trip of codes 1 to 255, characters with no code and the encoder alone are tested in turn.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/terminal/Cp437.h"

namespace valscope {
namespace {

struct GlyphCase {
  std::uint8_t code;
  const char* utf8;
};

TEST(Cp437Test, GlyphsOfEachRegionInUtf8) {
  const GlyphCase cases[] = {
      {0x00, " "},
      {0x01, "\xE2\x98\xBA"},  // blank, smiley
      {0x07, "\xE2\x80\xA2"},
      {0x0D, "\xE2\x99\xAA"},  // bullet, note
      {0x1B, "\xE2\x86\x90"},
      {0x1F, "\xE2\x96\xBC"},  // left arrow, down triangle
      {0x20, " "},
      {0x41, "A"},
      {0x7E, "~"},
      {0x7F, "\xE2\x8C\x82"},  // house
      {0x80, "\xC3\x87"},
      {0x9E, "\xE2\x82\xA7"},  // C cedilla, peseta
      {0xB0, "\xE2\x96\x91"},
      {0xC5, "\xE2\x94\xBC"},  // light shade, cross
      {0xDB, "\xE2\x96\x88"},
      {0xE1, "\xC3\x9F"},  // full block, sharp s
      {0xE6, "\xC2\xB5"},
      {0xFE, "\xE2\x96\xA0"},  // micro, square
      {0xFF, "\xC2\xA0"},      // no-break space
  };
  for (const GlyphCase& c : cases) {
    std::string utf8;
    AppendUtf8(utf8, Cp437Glyph(c.code));
    EXPECT_EQ(utf8, c.utf8) << "code " << int{c.code};
  }
}

TEST(Cp437Test, EveryCodeHasItsOwnGlyphAndComesBack) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shares the blank with 0x20: it would repeat in the set, and the
  // blank comes back as 0x20.
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph of " << code << " repeats";
    EXPECT_EQ(Cp437FromUnicode(glyph), code) << "code " << code;
  }
  EXPECT_EQ(Cp437Glyph(0), U' ');  // 0 is drawn as a blank
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoCode) {
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(Cp437FromUnicode(U'\u00C0'), std::nullopt);  // A grave
  EXPECT_EQ(Cp437FromUnicode(U'\U0001F600'), std::nullopt);
  EXPECT_EQ(Cp437FromUnicode(U'\u00E9'), 0x82);  // e acute
  EXPECT_EQ(Cp437FromUnicode(U'\x07'), 0x07);    // ASCII maps to itself
}

TEST(Cp437Test, Utf8EncodingOfEachLength) {
  // The characters sit at the limits of the lengths: U+007F is the last of one byte, U+0080 and
  // U+07FF the first and last of two, U+0800 the first of three, U+10000 the first of four.
  const std::pair<char32_t, const char*> cases[] = {
      {U'\x7F', "\x7F"},           {U'\u0080', "\xC2\x80"},     {U'\u07FF', "\xDF\xBF"},
      {U'\u0800', "\xE0\xA0\x80"}, {U'\uFFFD', "\xEF\xBF\xBD"}, {U'\U00010000', "\xF0\x90\x80\x80"},
  };
  for (const auto& [character, expected] : cases) {
    std::string utf8;
    AppendUtf8(utf8, character);
    EXPECT_EQ(utf8, expected);
  }
}

}  // namespace
}  // namespace valscope
