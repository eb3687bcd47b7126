/*
 * Turns a keyboard record or a redirected byte into one event for the line editor. Keyboard
 * records split into extended keys, looked up by scan code, and plain characters; control
 * characters from either source go through the same translation, so both edit alike. The tables
 * are constant and nothing is remembered between calls, so each result depends on the arguments
 * alone.
 */
#include "runtime/input/KeyEvent.h"

#include "platform/os2/KeyCodes.h"
#include "runtime/input/EditCodes.h"

namespace valscope {
namespace {

constexpr KeyEvent Char(std::uint8_t c) {
  return {KeyEvent::Character, c};
}
constexpr KeyEvent Edit(LineEditCode code) {
  return {KeyEvent::EditCode, code};
}
constexpr KeyEvent kRefused{KeyEvent::Refused, 0};
constexpr KeyEvent kIgnored{KeyEvent::Ignored, 0};

// The control characters that are edit codes of the same value; every other
// one from 1 to 31 is typed into the line.
constexpr LineEditCode kControlEditCodes[] = {
    EDIT_WORD_LEFT, EDIT_BREAK, EDIT_ERASE_TO_END, EDIT_WORD_RIGHT, EDIT_BELL,
    EDIT_BACKSPACE, EDIT_TAB,   EDIT_LINE_FEED,    EDIT_HOME,       EDIT_CLEAR,
    EDIT_ENTER,     EDIT_END,   EDIT_INSERT,       EDIT_KEY_LINE,   EDIT_ERASE_LINE,
    EDIT_RIGHT,     EDIT_LEFT,  EDIT_UP,           EDIT_DOWN,
};

// Alt with a letter: the letter's scan code as an extended key.
constexpr std::uint8_t kAltLetters[] = {
    SCAN_A, SCAN_B, SCAN_C, SCAN_D, SCAN_E, SCAN_F, SCAN_G, SCAN_H, SCAN_I,
    SCAN_J, SCAN_K, SCAN_L, SCAN_M, SCAN_N, SCAN_O, SCAN_P, SCAN_Q, SCAN_R,
    SCAN_S, SCAN_T, SCAN_U, SCAN_V, SCAN_W, SCAN_X, SCAN_Y, SCAN_Z,
};

// The single extended keys with an event of their own.
struct ScanEvent {
  std::uint8_t scan;
  KeyEvent event;
};
constexpr ScanEvent kExtendedKeys[] = {
    {SCAN_CTRL_LEFT, Edit(EDIT_WORD_LEFT)},
    {SCAN_CTRL_END, Edit(EDIT_ERASE_TO_END)},
    {SCAN_CTRL_RIGHT, Edit(EDIT_WORD_RIGHT)},
    {SCAN_HOME, Edit(EDIT_HOME)},
    {SCAN_CTRL_HOME, Edit(EDIT_CLEAR)},
    {SCAN_END, Edit(EDIT_END)},
    {SCAN_INS, Edit(EDIT_INSERT)},
    {SCAN_CTRL_PGDN, Edit(EDIT_CTRL_PGDN)},
    {SCAN_RIGHT, Edit(EDIT_RIGHT)},
    {SCAN_LEFT, Edit(EDIT_LEFT)},
    {SCAN_UP, Edit(EDIT_UP)},
    {SCAN_DOWN, Edit(EDIT_DOWN)},
    {SCAN_DEL, Edit(EDIT_DELETE)},
    {SCAN_2, kRefused},    // Ctrl+2
    {SCAN_TAB, kRefused},  // Shift+Tab
    {SCAN_PGUP, kRefused},
    {SCAN_PGDN, kRefused},
    {SCAN_CTRL_PRTSC, kRefused},
    {SCAN_CTRL_PGUP, kRefused},
};

template <typename T, std::size_t N>
bool Holds(const T (&list)[N], std::uint8_t value) {
  for (const T& item : list)
    if (item == value) return true;
  return false;
}

// An extended key, decided by its scan code.
KeyEvent TranslateExtended(std::uint8_t scan) {
  if (scan >= SCAN_SHIFT_F1 && scan <= SCAN_ALT_F10) return kRefused;
  // The value is the key's number counted from 1: F1 gives 1 and F10 gives 10.
  if (scan >= SCAN_F1 && scan <= SCAN_F10)
    return {KeyEvent::SoftKey, static_cast<std::uint8_t>(scan - SCAN_F1 + 1)};
  if (scan == SCAN_F11 || scan == SCAN_F12)
    return {KeyEvent::SoftKey, static_cast<std::uint8_t>(scan - SCAN_F11 + 11)};
  if (scan >= SCAN_SHIFT_F11 && scan <= SCAN_ALT_F12) return kRefused;
  if (scan >= SCAN_ALT_1 && scan <= SCAN_ALT_EQUALS) return kRefused;
  if (Holds(kAltLetters, scan)) return kRefused;
  for (const ScanEvent& key : kExtendedKeys)
    if (key.scan == scan) return key.event;
  // A key in no range or table is ignored silently, whereas the editor answers a refused one with
  // a beep.
  return kIgnored;
}

}  // namespace

KeyEvent TranslateControl(std::uint8_t c) {
  // A zero byte stored in the line would end it early for the field scanner, so 254 takes its
  // place.
  if (c == 0) return Char(CHAR_NUL_TYPED);
  // Escape is missing from the list of equal values and would be typed without this test.
  if (c == CHAR_ESC) return Edit(EDIT_ERASE_LINE);
  // For example, 13 becomes EDIT_ENTER, but 26 is typed: EDIT_CTRL_PGDN shares its value, yet
  // comes only from the extended key.
  if (Holds(kControlEditCodes, c)) return {KeyEvent::EditCode, c};
  return Char(c);
}

KeyEvent TranslateKey(const KBDKEYINFO& key, bool enhancedKeyboard) {
  const std::uint8_t ch = key.chChar;
  // This test must come before the extended one, which would look the empty scan code up as a key
  // and lose the break.
  if (ch == KEY_CHAR_EXTENDED && key.chScan == SCAN_NONE) return Edit(EDIT_BREAK);
  // The two enhanced prefixes count only with an enhanced keyboard; otherwise they are ordinary
  // characters.
  if (ch == KEY_CHAR_EXTENDED ||
      (enhancedKeyboard && (ch == KEY_CHAR_ENHANCED_E0 || ch == KEY_CHAR_ENHANCED_F0)))
    return TranslateExtended(key.chScan);
  if (ch >= 1 && ch <= 31) return TranslateControl(ch);
  return Char(ch);
}

KeyEvent TranslateByte(std::uint8_t byte) {
  // Byte 127 is typed as a character although EDIT_DELETE has the same value; the event's kind
  // keeps them apart.
  return byte < 32 ? TranslateControl(byte) : Char(byte);
}

}  // namespace valscope
