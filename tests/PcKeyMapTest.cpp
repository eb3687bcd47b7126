// The PC key of each key that terminals send as a sequence, with each
// modifier: the extended keys' scan codes as the keyboard has them. The
// sequences that carry these keys are in KeyDecoderTest.cpp.
#include <gtest/gtest.h>

#include <string>

#include "platform/os2/KeyCodes.h"
#include "platform/terminal/PcKeyMap.h"
#include "platform/terminal/TerminalKeys.h"

namespace valscope {
namespace {

// One key plain and with Shift, Ctrl and Alt alone.
struct KeyRow {
  NamedKey key;
  unsigned plain, shift, ctrl, alt;
};

void ExpectRow(const KeyRow& row) {
  SCOPED_TRACE("key " + std::to_string(row.key));
  const std::pair<unsigned, unsigned> withModifiers[] = {
      {kNoModifier, row.plain}, {kShift, row.shift}, {kCtrl, row.ctrl}, {kAlt, row.alt}};
  for (const auto& [modifiers, scan] : withModifiers) {
    SCOPED_TRACE("modifiers " + std::to_string(modifiers));
    const KBDKEYINFO record = PcKeyOf(TerminalKey{row.key, static_cast<std::uint8_t>(modifiers)});
    EXPECT_EQ(record.chChar, KEY_CHAR_EXTENDED);
    EXPECT_EQ(record.chScan, scan);
    EXPECT_EQ(record.fbStatus, KEY_STATUS_FINAL);
  }
}

TEST(PcKeyMap, CursorAndEditingKeysIgnoreShift) {
  const KeyRow rows[] = {
      {kUp, SCAN_UP, SCAN_UP, SCAN_CTRL_UP, SCAN_ALT_UP},
      {kDown, SCAN_DOWN, SCAN_DOWN, SCAN_CTRL_DOWN, SCAN_ALT_DOWN},
      {kRight, SCAN_RIGHT, SCAN_RIGHT, SCAN_CTRL_RIGHT, SCAN_ALT_RIGHT},
      {kLeft, SCAN_LEFT, SCAN_LEFT, SCAN_CTRL_LEFT, SCAN_ALT_LEFT},
      {kHome, SCAN_HOME, SCAN_HOME, SCAN_CTRL_HOME, SCAN_ALT_HOME},
      {kEnd, SCAN_END, SCAN_END, SCAN_CTRL_END, SCAN_ALT_END},
      {kPgUp, SCAN_PGUP, SCAN_PGUP, SCAN_CTRL_PGUP, SCAN_ALT_PGUP},
      {kPgDn, SCAN_PGDN, SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_PGDN},
      {kIns, SCAN_INS, SCAN_INS, SCAN_CTRL_INS, SCAN_ALT_INS},
      {kDel, SCAN_DEL, SCAN_DEL, SCAN_CTRL_DEL, SCAN_ALT_DEL},
      // Shift+Tab is one key whatever else is held.
      {kBackTab, SCAN_TAB, SCAN_TAB, SCAN_TAB, SCAN_TAB},
  };
  for (const KeyRow& row : rows) ExpectRow(row);
}

TEST(PcKeyMap, FunctionKeysWithEachModifier) {
  // F1 to F10 run in four blocks of ten; F11 and F12 have codes of their own.
  const KeyRow rows[] = {
      {kF1, SCAN_F1, SCAN_SHIFT_F1, SCAN_CTRL_F1, SCAN_ALT_F1},
      {kF2, SCAN_F2, SCAN_SHIFT_F2, SCAN_CTRL_F2, SCAN_ALT_F2},
      {kF3, SCAN_F3, SCAN_SHIFT_F3, SCAN_CTRL_F3, SCAN_ALT_F3},
      {kF4, SCAN_F4, SCAN_SHIFT_F4, SCAN_CTRL_F4, SCAN_ALT_F4},
      {kF5, SCAN_F5, SCAN_SHIFT_F5, SCAN_CTRL_F5, SCAN_ALT_F5},
      {kF6, SCAN_F6, SCAN_SHIFT_F6, SCAN_CTRL_F6, SCAN_ALT_F6},
      {kF7, SCAN_F7, SCAN_SHIFT_F7, SCAN_CTRL_F7, SCAN_ALT_F7},
      {kF8, SCAN_F8, SCAN_SHIFT_F8, SCAN_CTRL_F8, SCAN_ALT_F8},
      {kF9, SCAN_F9, SCAN_SHIFT_F9, SCAN_CTRL_F9, SCAN_ALT_F9},
      {kF10, SCAN_F10, SCAN_SHIFT_F10, SCAN_CTRL_F10, SCAN_ALT_F10},
      {kF11, SCAN_F11, SCAN_SHIFT_F11, SCAN_CTRL_F11, SCAN_ALT_F11},
      {kF12, SCAN_F12, SCAN_SHIFT_F12, SCAN_CTRL_F12, SCAN_ALT_F12},
  };
  for (const KeyRow& row : rows) ExpectRow(row);
}

// With more than one modifier held, Alt counts before Ctrl and Ctrl before
// Shift: a PC key has one of them.
TEST(PcKeyMap, AltBeforeCtrlBeforeShift) {
  const struct {
    TerminalKey key;
    unsigned scan;
  } rows[] = {
      {{kLeft, kShift | kCtrl}, SCAN_CTRL_LEFT}, {{kLeft, kCtrl | kAlt}, SCAN_ALT_LEFT},
      {{kLeft, kShift | kAlt}, SCAN_ALT_LEFT},   {{kF1, kShift | kCtrl}, SCAN_CTRL_F1},
      {{kF1, kShift | kAlt}, SCAN_ALT_F1},       {{kF1, kShift | kCtrl | kAlt}, SCAN_ALT_F1},
      {{kF12, kShift | kCtrl}, SCAN_CTRL_F12},   {{kF12, kCtrl | kAlt}, SCAN_ALT_F12},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PcKeyOf(row.key).chScan, row.scan)
        << "key " << unsigned{row.key.key} << " modifiers " << unsigned{row.key.modifiers};
  }
}

}  // namespace
}  // namespace valscope
