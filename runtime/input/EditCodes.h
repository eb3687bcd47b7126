// The line editor's vocabulary: the edit codes that keys and control bytes
// become, and the characters it treats specially. A control character from 2
// to 31 that is an edit code stands for the edit code of the same value.
#pragma once

#include <cstdint>

namespace valscope {

enum LineEditCode : std::uint8_t {
  EDIT_WORD_LEFT = 2,     // Ctrl+B, Ctrl+Left
  EDIT_BREAK = 3,         // Ctrl+C
  EDIT_ERASE_TO_END = 5,  // Ctrl+E, Ctrl+End
  EDIT_WORD_RIGHT = 6,    // Ctrl+F, Ctrl+Right
  EDIT_BELL = 7,          // Ctrl+G
  EDIT_BACKSPACE = 8,     // Backspace
  EDIT_TAB = 9,           // Tab
  EDIT_LINE_FEED = 10,    // Ctrl+J
  EDIT_HOME = 11,         // Ctrl+K, Home
  EDIT_CLEAR = 12,        // Ctrl+L, Ctrl+Home
  EDIT_ENTER = 13,        // Enter
  EDIT_END = 14,          // Ctrl+N, End
  EDIT_INSERT = 18,       // Ctrl+R, Ins
  EDIT_KEY_LINE = 20,     // Ctrl+T
  EDIT_ERASE_LINE = 21,   // Ctrl+U, Esc
  EDIT_CTRL_PGDN = 26,    // Ctrl+PgDn
  EDIT_RIGHT = 28,        // Ctrl+\, Right
  EDIT_LEFT = 29,         // Ctrl+], Left
  EDIT_UP = 30,           // Ctrl+6, Up
  EDIT_DOWN = 31,         // Ctrl+-, Down
  EDIT_DELETE = 127,      // Del
};

// Esc, which erases the line as Ctrl+U does.
constexpr std::uint8_t CHAR_ESC = 27;
// The character that a zero byte of redirected input is typed as.
constexpr std::uint8_t CHAR_NUL_TYPED = 254;

}  // namespace valscope
