// The key record that each key capability of a terminfo entry must give,
// written out here as the PC keyboard gives the key: every one of them is an
// extended key, chChar 0 with the scan code of the key and its modifier.
// The capabilities with a digit carry xterm's modifier parameter: 3 Alt,
// 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt; without one, Shift. A PC
// key has one modifier, Alt before Ctrl before Shift, and Shift alone
// changes no cursor or editing key.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/os2/KeyCodes.h"

namespace valscope::test {

struct CapabilityKey {
  std::string_view name;
  std::uint8_t chChar;
  std::uint8_t chScan;
};

inline constexpr CapabilityKey kCapabilityKeys[] = {
    {"kcuu1", KEY_CHAR_EXTENDED, SCAN_UP},         {"kcud1", KEY_CHAR_EXTENDED, SCAN_DOWN},
    {"kcuf1", KEY_CHAR_EXTENDED, SCAN_RIGHT},      {"kcub1", KEY_CHAR_EXTENDED, SCAN_LEFT},
    {"khome", KEY_CHAR_EXTENDED, SCAN_HOME},       {"kend", KEY_CHAR_EXTENDED, SCAN_END},
    {"kpp", KEY_CHAR_EXTENDED, SCAN_PGUP},         {"knp", KEY_CHAR_EXTENDED, SCAN_PGDN},
    {"kich1", KEY_CHAR_EXTENDED, SCAN_INS},        {"kdch1", KEY_CHAR_EXTENDED, SCAN_DEL},
    {"kcbt", KEY_CHAR_EXTENDED, SCAN_TAB},         {"kf1", KEY_CHAR_EXTENDED, SCAN_F1},
    {"kf2", KEY_CHAR_EXTENDED, SCAN_F2},           {"kf3", KEY_CHAR_EXTENDED, SCAN_F3},
    {"kf4", KEY_CHAR_EXTENDED, SCAN_F4},           {"kf5", KEY_CHAR_EXTENDED, SCAN_F5},
    {"kf6", KEY_CHAR_EXTENDED, SCAN_F6},           {"kf7", KEY_CHAR_EXTENDED, SCAN_F7},
    {"kf8", KEY_CHAR_EXTENDED, SCAN_F8},           {"kf9", KEY_CHAR_EXTENDED, SCAN_F9},
    {"kf10", KEY_CHAR_EXTENDED, SCAN_F10},         {"kf11", KEY_CHAR_EXTENDED, SCAN_F11},
    {"kf12", KEY_CHAR_EXTENDED, SCAN_F12},         {"kUP", KEY_CHAR_EXTENDED, SCAN_UP},
    {"kUP3", KEY_CHAR_EXTENDED, SCAN_ALT_UP},      {"kUP4", KEY_CHAR_EXTENDED, SCAN_ALT_UP},
    {"kUP5", KEY_CHAR_EXTENDED, SCAN_CTRL_UP},     {"kUP6", KEY_CHAR_EXTENDED, SCAN_CTRL_UP},
    {"kUP7", KEY_CHAR_EXTENDED, SCAN_ALT_UP},      {"kDN", KEY_CHAR_EXTENDED, SCAN_DOWN},
    {"kDN3", KEY_CHAR_EXTENDED, SCAN_ALT_DOWN},    {"kDN4", KEY_CHAR_EXTENDED, SCAN_ALT_DOWN},
    {"kDN5", KEY_CHAR_EXTENDED, SCAN_CTRL_DOWN},   {"kDN6", KEY_CHAR_EXTENDED, SCAN_CTRL_DOWN},
    {"kDN7", KEY_CHAR_EXTENDED, SCAN_ALT_DOWN},    {"kRIT", KEY_CHAR_EXTENDED, SCAN_RIGHT},
    {"kRIT3", KEY_CHAR_EXTENDED, SCAN_ALT_RIGHT},  {"kRIT4", KEY_CHAR_EXTENDED, SCAN_ALT_RIGHT},
    {"kRIT5", KEY_CHAR_EXTENDED, SCAN_CTRL_RIGHT}, {"kRIT6", KEY_CHAR_EXTENDED, SCAN_CTRL_RIGHT},
    {"kRIT7", KEY_CHAR_EXTENDED, SCAN_ALT_RIGHT},  {"kLFT", KEY_CHAR_EXTENDED, SCAN_LEFT},
    {"kLFT3", KEY_CHAR_EXTENDED, SCAN_ALT_LEFT},   {"kLFT4", KEY_CHAR_EXTENDED, SCAN_ALT_LEFT},
    {"kLFT5", KEY_CHAR_EXTENDED, SCAN_CTRL_LEFT},  {"kLFT6", KEY_CHAR_EXTENDED, SCAN_CTRL_LEFT},
    {"kLFT7", KEY_CHAR_EXTENDED, SCAN_ALT_LEFT},   {"kHOM", KEY_CHAR_EXTENDED, SCAN_HOME},
    {"kHOM3", KEY_CHAR_EXTENDED, SCAN_ALT_HOME},   {"kHOM4", KEY_CHAR_EXTENDED, SCAN_ALT_HOME},
    {"kHOM5", KEY_CHAR_EXTENDED, SCAN_CTRL_HOME},  {"kHOM6", KEY_CHAR_EXTENDED, SCAN_CTRL_HOME},
    {"kHOM7", KEY_CHAR_EXTENDED, SCAN_ALT_HOME},   {"kEND", KEY_CHAR_EXTENDED, SCAN_END},
    {"kEND3", KEY_CHAR_EXTENDED, SCAN_ALT_END},    {"kEND4", KEY_CHAR_EXTENDED, SCAN_ALT_END},
    {"kEND5", KEY_CHAR_EXTENDED, SCAN_CTRL_END},   {"kEND6", KEY_CHAR_EXTENDED, SCAN_CTRL_END},
    {"kEND7", KEY_CHAR_EXTENDED, SCAN_ALT_END},    {"kPRV", KEY_CHAR_EXTENDED, SCAN_PGUP},
    {"kPRV3", KEY_CHAR_EXTENDED, SCAN_ALT_PGUP},   {"kPRV4", KEY_CHAR_EXTENDED, SCAN_ALT_PGUP},
    {"kPRV5", KEY_CHAR_EXTENDED, SCAN_CTRL_PGUP},  {"kPRV6", KEY_CHAR_EXTENDED, SCAN_CTRL_PGUP},
    {"kPRV7", KEY_CHAR_EXTENDED, SCAN_ALT_PGUP},   {"kNXT", KEY_CHAR_EXTENDED, SCAN_PGDN},
    {"kNXT3", KEY_CHAR_EXTENDED, SCAN_ALT_PGDN},   {"kNXT4", KEY_CHAR_EXTENDED, SCAN_ALT_PGDN},
    {"kNXT5", KEY_CHAR_EXTENDED, SCAN_CTRL_PGDN},  {"kNXT6", KEY_CHAR_EXTENDED, SCAN_CTRL_PGDN},
    {"kNXT7", KEY_CHAR_EXTENDED, SCAN_ALT_PGDN},   {"kIC", KEY_CHAR_EXTENDED, SCAN_INS},
    {"kIC3", KEY_CHAR_EXTENDED, SCAN_ALT_INS},     {"kIC4", KEY_CHAR_EXTENDED, SCAN_ALT_INS},
    {"kIC5", KEY_CHAR_EXTENDED, SCAN_CTRL_INS},    {"kIC6", KEY_CHAR_EXTENDED, SCAN_CTRL_INS},
    {"kIC7", KEY_CHAR_EXTENDED, SCAN_ALT_INS},     {"kDC", KEY_CHAR_EXTENDED, SCAN_DEL},
    {"kDC3", KEY_CHAR_EXTENDED, SCAN_ALT_DEL},     {"kDC4", KEY_CHAR_EXTENDED, SCAN_ALT_DEL},
    {"kDC5", KEY_CHAR_EXTENDED, SCAN_CTRL_DEL},    {"kDC6", KEY_CHAR_EXTENDED, SCAN_CTRL_DEL},
    {"kDC7", KEY_CHAR_EXTENDED, SCAN_ALT_DEL},
};

// The row of a capability; nothing for a capability that names no PC key.
constexpr std::optional<CapabilityKey> CapabilityKeyOf(std::string_view name) {
  for (const CapabilityKey& row : kCapabilityKeys) {
    if (row.name == name) return row;
  }
  return std::nullopt;
}

}  // namespace valscope::test
