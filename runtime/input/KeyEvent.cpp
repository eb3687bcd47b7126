#include "runtime/input/KeyEvent.h"

namespace valscope {
namespace {

KeyEvent Char(std::uint8_t c) {
  return {KeyEvent::Character, c};
}
KeyEvent Edit(std::uint8_t code) {
  return {KeyEvent::EditCode, code};
}
constexpr KeyEvent kRefused{KeyEvent::Refused, 0};
constexpr KeyEvent kIgnored{KeyEvent::Ignored, 0};

bool IsAltLetterScan(std::uint8_t scan) {
  static constexpr std::uint8_t kAltLetters[] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (std::uint8_t s : kAltLetters)
    if (s == scan) return true;
  return false;
}

// An extended key, decided by its scan code.
KeyEvent TranslateExtended(std::uint8_t scan) {
  if (scan >= 0x54 && scan <= 0x71) return kRefused;  // Shift, Ctrl, Alt with F1 to F10
  if (scan >= 0x3B && scan <= 0x44)
    return {KeyEvent::SoftKey, static_cast<std::uint8_t>(scan - 0x3B + 1)};
  if (scan == 0x85 || scan == 0x86)
    return {KeyEvent::SoftKey, static_cast<std::uint8_t>(scan - 0x85 + 11)};
  if (scan >= 0x87 && scan <= 0x8C) return kRefused;
  if (IsAltLetterScan(scan)) return kRefused;
  switch (scan) {
    case 0x73:
      return Edit(2);  // Ctrl+Left
    case 0x75:
      return Edit(5);  // Ctrl+End
    case 0x74:
      return Edit(6);  // Ctrl+Right
    case 0x47:
      return Edit(11);  // Home
    case 0x77:
      return Edit(12);  // Ctrl+Home
    case 0x4F:
      return Edit(14);  // End
    case 0x52:
      return Edit(18);  // Ins
    case 0x76:
      return Edit(26);  // Ctrl+PgDn
    case 0x4D:
      return Edit(28);  // Right
    case 0x4B:
      return Edit(29);  // Left
    case 0x48:
      return Edit(30);  // Up
    case 0x50:
      return Edit(31);  // Down
    case 0x53:
      return Edit(127);  // Del
    case 0x03:
    case 0x0F:
    case 0x49:
    case 0x51:
    case 0x72:
    case 0x84:
      return kRefused;  // Ctrl+2, Shift+Tab, PgUp, PgDn, Ctrl+PrtSc, Ctrl+PgUp
    default:
      if (scan >= 0x78 && scan <= 0x83) return kRefused;  // Alt+1 to Alt+=
      return kIgnored;
  }
}

}  // namespace

KeyEvent TranslateControl(std::uint8_t c) {
  switch (c) {
    case 0:
      return Char(254);
    case 1:
    case 4:
    case 15:
    case 16:
    case 17:
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return Char(c);
    case 27:
      return Edit(21);
    default:
      return Edit(c);
  }
}

KeyEvent TranslateKey(const KBDKEYINFO& key, bool enhancedKeyboard) {
  const std::uint8_t ch = key.chChar;
  if (ch == 0 && key.chScan == 0) return Edit(3);
  if (ch == 0 || (enhancedKeyboard && (ch == 0xE0 || ch == 0xF0)))
    return TranslateExtended(key.chScan);
  if (ch >= 1 && ch <= 31) return TranslateControl(ch);
  return Char(ch);
}

KeyEvent TranslateByte(std::uint8_t byte) {
  return byte < 32 ? TranslateControl(byte) : Char(byte);
}

}  // namespace valscope
