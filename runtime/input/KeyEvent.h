// What one key or byte means to the line editor.
#pragma once

#include <cstdint>

#include "platform/os2/Os2Services.h"

namespace valscope {

struct KeyEvent {
  enum Kind : std::uint8_t { None, Character, EditCode, SoftKey, Refused, Ignored };
  Kind kind = None;
  std::uint8_t value = 0;
};

// The key record of the keyboard, translated as a PC keyboard's keys are.
KeyEvent TranslateKey(const KBDKEYINFO& key, bool enhancedKeyboard);
// A control character 0 to 31 (0 only from redirected input).
KeyEvent TranslateControl(std::uint8_t c);
// A byte of redirected standard input.
KeyEvent TranslateByte(std::uint8_t byte);

}  // namespace valscope
