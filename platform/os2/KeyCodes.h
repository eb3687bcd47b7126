// The keyboard's vocabulary: the fields of a key record as a PC keyboard
// fills them. The scan code names the physical key (and for the extended
// keys also the Shift, Ctrl or Alt that was held); chChar carries the
// character, 0 for an extended key.
#pragma once

#include <cstdint>

namespace valscope {

// fbStatus of a key record that holds a complete key; 0 means no key.
constexpr std::uint8_t KEY_STATUS_FINAL = 0x40;

// chChar of an extended key: the key is told by its scan code alone.
constexpr std::uint8_t KEY_CHAR_EXTENDED = 0x00;
// chChar values that an enhanced keyboard also sends for its extended keys.
constexpr std::uint8_t KEY_CHAR_ENHANCED_E0 = 0xE0;
constexpr std::uint8_t KEY_CHAR_ENHANCED_F0 = 0xF0;
// chChar of Ctrl+C in binary mode, and the byte of redirected input that
// breaks the run.
constexpr std::uint8_t KEY_CHAR_CTRL_C = 0x03;

// Scan codes of the US keyboard's keys.
enum ScanCode : std::uint8_t {
  SCAN_NONE = 0x00,
  SCAN_ESC = 0x01,
  SCAN_1 = 0x02,
  SCAN_2 = 0x03,  // also Ctrl+2, the key that sends the character 0
  SCAN_3 = 0x04,
  SCAN_4 = 0x05,
  SCAN_5 = 0x06,
  SCAN_6 = 0x07,
  SCAN_7 = 0x08,
  SCAN_8 = 0x09,
  SCAN_9 = 0x0A,
  SCAN_0 = 0x0B,
  SCAN_MINUS = 0x0C,
  SCAN_EQUALS = 0x0D,
  SCAN_BACKSPACE = 0x0E,
  SCAN_TAB = 0x0F,  // also Shift+Tab, as an extended key
  SCAN_Q = 0x10,
  SCAN_W = 0x11,
  SCAN_E = 0x12,
  SCAN_R = 0x13,
  SCAN_T = 0x14,
  SCAN_Y = 0x15,
  SCAN_U = 0x16,
  SCAN_I = 0x17,
  SCAN_O = 0x18,
  SCAN_P = 0x19,
  SCAN_LEFT_BRACKET = 0x1A,
  SCAN_RIGHT_BRACKET = 0x1B,
  SCAN_ENTER = 0x1C,
  SCAN_A = 0x1E,
  SCAN_S = 0x1F,
  SCAN_D = 0x20,
  SCAN_F = 0x21,
  SCAN_G = 0x22,
  SCAN_H = 0x23,
  SCAN_J = 0x24,
  SCAN_K = 0x25,
  SCAN_L = 0x26,
  SCAN_SEMICOLON = 0x27,
  SCAN_APOSTROPHE = 0x28,
  SCAN_GRAVE = 0x29,
  SCAN_BACKSLASH = 0x2B,
  SCAN_Z = 0x2C,
  SCAN_X = 0x2D,
  SCAN_C = 0x2E,
  SCAN_V = 0x2F,
  SCAN_B = 0x30,
  SCAN_N = 0x31,
  SCAN_M = 0x32,
  SCAN_COMMA = 0x33,
  SCAN_PERIOD = 0x34,
  SCAN_SLASH = 0x35,
  SCAN_SPACE = 0x39,

  // The extended keys.
  SCAN_F1 = 0x3B,  // F1 to F10: 0x3B to 0x44
  SCAN_F10 = 0x44,
  SCAN_HOME = 0x47,
  SCAN_UP = 0x48,
  SCAN_PGUP = 0x49,
  SCAN_LEFT = 0x4B,
  SCAN_RIGHT = 0x4D,
  SCAN_END = 0x4F,
  SCAN_DOWN = 0x50,
  SCAN_PGDN = 0x51,
  SCAN_INS = 0x52,
  SCAN_DEL = 0x53,
  SCAN_SHIFT_F1 = 0x54,  // Shift+F1 to Shift+F10: 0x54 to 0x5D
  SCAN_CTRL_F1 = 0x5E,   // Ctrl+F1 to Ctrl+F10: 0x5E to 0x67
  SCAN_ALT_F1 = 0x68,    // Alt+F1 to Alt+F10: 0x68 to 0x71
  SCAN_ALT_F10 = 0x71,
  SCAN_CTRL_PRTSC = 0x72,
  SCAN_CTRL_LEFT = 0x73,
  SCAN_CTRL_RIGHT = 0x74,
  SCAN_CTRL_END = 0x75,
  SCAN_CTRL_PGDN = 0x76,
  SCAN_CTRL_HOME = 0x77,
  SCAN_ALT_1 = 0x78,  // Alt+1 to Alt+0, Alt+- and Alt+=: 0x78 to 0x83
  SCAN_ALT_EQUALS = 0x83,
  SCAN_CTRL_PGUP = 0x84,
  SCAN_F11 = 0x85,
  SCAN_F12 = 0x86,
  SCAN_SHIFT_F11 = 0x87,
  SCAN_SHIFT_F12 = 0x88,
  SCAN_CTRL_F11 = 0x89,
  SCAN_CTRL_F12 = 0x8A,
  SCAN_ALT_F11 = 0x8B,
  SCAN_ALT_F12 = 0x8C,
  SCAN_CTRL_UP = 0x8D,
  SCAN_CTRL_DOWN = 0x91,
  SCAN_CTRL_INS = 0x92,
  SCAN_CTRL_DEL = 0x93,
  SCAN_CTRL_TAB = 0x94,
  SCAN_ALT_HOME = 0x97,
  SCAN_ALT_UP = 0x98,
  SCAN_ALT_PGUP = 0x99,
  SCAN_ALT_LEFT = 0x9B,
  SCAN_ALT_RIGHT = 0x9D,
  SCAN_ALT_END = 0x9F,
  SCAN_ALT_DOWN = 0xA0,
  SCAN_ALT_PGDN = 0xA1,
  SCAN_ALT_INS = 0xA2,
  SCAN_ALT_DEL = 0xA3,
  SCAN_ALT_TAB = 0xA5,
};

}  // namespace valscope
