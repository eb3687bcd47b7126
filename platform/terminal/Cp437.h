// Code page 437, the character set of the PC text screen: the glyph that each
// of the 256 character codes shows, as Unicode, and the way back for typed
// characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace valscope {

// The glyph of a character code. The control codes 1 to 31 and 127 have
// glyphs of their own (smileys, arrows, the house); 0 shows as a blank.
char32_t Cp437Glyph(std::uint8_t code);

// The character code that shows the Unicode character, if code page 437 has
// it. The ASCII range 0 to 127 maps to itself; the glyphs of 1 to 31 and 127
// (U+263A and so on) map back to their codes as well.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t character);

// The character code of a character typed at a UTF-8 terminal, if code page
// 437 has it. Only the upper half (128 to 255) comes from typed text: ASCII
// arrives as its own bytes, and the glyphs of the control codes are shown,
// never typed.
std::optional<std::uint8_t> Cp437FromTyped(char32_t character);

// Appends the UTF-8 bytes of the Unicode character.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace valscope
