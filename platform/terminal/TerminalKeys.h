// The keys that a terminal sends as sequences, and the one table of the key
// capabilities of a terminfo entry that name them. The table is both the
// list of capabilities read from the entry and what each of them is: a key
// added here is read from the entry and decoded as its key, with no second
// list to keep in step. Each sequence read carries its capability, and so its
// key, from the loading to the decoding. Also the keypad's code points of
// the keyboard enhancement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace valscope {

// The terminal's bytes that begin a sequence (ESC) and that the Backspace
// key sends on most terminals (DEL).
constexpr std::uint8_t kEscapeByte = 0x1B;
constexpr std::uint8_t kDeleteByte = 0x7F;

// The keys that terminals send as sequences; kF12 stays the last.
enum NamedKey : std::uint8_t {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kBackTab,  // Shift+Tab
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};
inline constexpr std::size_t kNamedKeyCount = kF12 + 1;

// Modifier bits; terminals send 1 + these bits as the modifier parameter.
enum KeyModifier : std::uint8_t {
  kNoModifier = 0,
  kShift = 1,
  kAlt = 2,
  kCtrl = 4,
};

// The keypad's keys as the keyboard enhancement (the kitty keyboard
// protocol) sends them: code points of the private use area, in one run
// from kKeypad0 to kKeypadDelete.
enum KeypadCode : unsigned {
  kKeypad0 = 57399,
  kKeypad1 = 57400,
  kKeypad2 = 57401,
  kKeypad3 = 57402,
  kKeypad4 = 57403,
  kKeypad5 = 57404,
  kKeypad6 = 57405,
  kKeypad7 = 57406,
  kKeypad8 = 57407,
  kKeypad9 = 57408,
  kKeypadDecimal = 57409,
  kKeypadDivide = 57410,
  kKeypadMultiply = 57411,
  kKeypadSubtract = 57412,
  kKeypadAdd = 57413,
  kKeypadEnter = 57414,
  kKeypadEqual = 57415,
  kKeypadSeparator = 57416,
  kKeypadLeft = 57417,
  kKeypadRight = 57418,
  kKeypadUp = 57419,
  kKeypadDown = 57420,
  kKeypadPageUp = 57421,
  kKeypadPageDown = 57422,
  kKeypadHome = 57423,
  kKeypadEnd = 57424,
  kKeypadInsert = 57425,
  kKeypadDelete = 57426,
};

// Whether a code point of the enhancement is one of the keypad's keys.
constexpr bool IsKeypadCode(unsigned code) {
  return code >= kKeypad0 && code <= kKeypadDelete;
}

// A key with the modifiers held.
struct TerminalKey {
  NamedKey key;
  std::uint8_t modifiers = kNoModifier;
  bool operator==(const TerminalKey&) const = default;
};

struct KeyCapability {
  const char* name;  // the terminfo capability
  TerminalKey key;
};

// The key capabilities that name keys of a PC keyboard: the cursor and
// editing keys (plain, and with modifiers in the extended names: no digit
// means Shift, a digit is the modifier parameter of xterm's sequences, 3 Alt,
// 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt), Shift+Tab and the function
// keys 1 to 12. kf13 and above are left to the built-in decoding: terminal
// families disagree on which keys they are.
inline constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", {kUp}},
    {"kcud1", {kDown}},
    {"kcuf1", {kRight}},
    {"kcub1", {kLeft}},
    {"khome", {kHome}},
    {"kend", {kEnd}},
    {"kpp", {kPgUp}},
    {"knp", {kPgDn}},
    {"kich1", {kIns}},
    {"kdch1", {kDel}},
    {"kcbt", {kBackTab}},
    {"kf1", {kF1}},
    {"kf2", {kF2}},
    {"kf3", {kF3}},
    {"kf4", {kF4}},
    {"kf5", {kF5}},
    {"kf6", {kF6}},
    {"kf7", {kF7}},
    {"kf8", {kF8}},
    {"kf9", {kF9}},
    {"kf10", {kF10}},
    {"kf11", {kF11}},
    {"kf12", {kF12}},
    {"kUP", {kUp, kShift}},
    {"kUP3", {kUp, kAlt}},
    {"kUP4", {kUp, kShift | kAlt}},
    {"kUP5", {kUp, kCtrl}},
    {"kUP6", {kUp, kShift | kCtrl}},
    {"kUP7", {kUp, kAlt | kCtrl}},
    {"kDN", {kDown, kShift}},
    {"kDN3", {kDown, kAlt}},
    {"kDN4", {kDown, kShift | kAlt}},
    {"kDN5", {kDown, kCtrl}},
    {"kDN6", {kDown, kShift | kCtrl}},
    {"kDN7", {kDown, kAlt | kCtrl}},
    {"kLFT", {kLeft, kShift}},
    {"kLFT3", {kLeft, kAlt}},
    {"kLFT4", {kLeft, kShift | kAlt}},
    {"kLFT5", {kLeft, kCtrl}},
    {"kLFT6", {kLeft, kShift | kCtrl}},
    {"kLFT7", {kLeft, kAlt | kCtrl}},
    {"kRIT", {kRight, kShift}},
    {"kRIT3", {kRight, kAlt}},
    {"kRIT4", {kRight, kShift | kAlt}},
    {"kRIT5", {kRight, kCtrl}},
    {"kRIT6", {kRight, kShift | kCtrl}},
    {"kRIT7", {kRight, kAlt | kCtrl}},
    {"kHOM", {kHome, kShift}},
    {"kHOM3", {kHome, kAlt}},
    {"kHOM4", {kHome, kShift | kAlt}},
    {"kHOM5", {kHome, kCtrl}},
    {"kHOM6", {kHome, kShift | kCtrl}},
    {"kHOM7", {kHome, kAlt | kCtrl}},
    {"kEND", {kEnd, kShift}},
    {"kEND3", {kEnd, kAlt}},
    {"kEND4", {kEnd, kShift | kAlt}},
    {"kEND5", {kEnd, kCtrl}},
    {"kEND6", {kEnd, kShift | kCtrl}},
    {"kEND7", {kEnd, kAlt | kCtrl}},
    {"kPRV", {kPgUp, kShift}},
    {"kPRV3", {kPgUp, kAlt}},
    {"kPRV4", {kPgUp, kShift | kAlt}},
    {"kPRV5", {kPgUp, kCtrl}},
    {"kPRV6", {kPgUp, kShift | kCtrl}},
    {"kPRV7", {kPgUp, kAlt | kCtrl}},
    {"kNXT", {kPgDn, kShift}},
    {"kNXT3", {kPgDn, kAlt}},
    {"kNXT4", {kPgDn, kShift | kAlt}},
    {"kNXT5", {kPgDn, kCtrl}},
    {"kNXT6", {kPgDn, kShift | kCtrl}},
    {"kNXT7", {kPgDn, kAlt | kCtrl}},
    {"kIC", {kIns, kShift}},
    {"kIC3", {kIns, kAlt}},
    {"kIC4", {kIns, kShift | kAlt}},
    {"kIC5", {kIns, kCtrl}},
    {"kIC6", {kIns, kShift | kCtrl}},
    {"kIC7", {kIns, kAlt | kCtrl}},
    {"kDC", {kDel, kShift}},
    {"kDC3", {kDel, kAlt}},
    {"kDC4", {kDel, kShift | kAlt}},
    {"kDC5", {kDel, kCtrl}},
    {"kDC6", {kDel, kShift | kCtrl}},
    {"kDC7", {kDel, kAlt | kCtrl}},
};

// The capability of the table above by its name, for the tables that name a
// key by its capability; a name that the table does not have fails to build.
consteval KeyCapability TableCapability(std::string_view name) {
  for (const KeyCapability& capability : kKeyCapabilities) {
    if (name == capability.name) return capability;
  }
  throw "no key capability of that name";
}

// Whether bytes can be a key sequence of a terminal's own: ESC and at least
// one byte more (the sequences are looked for where an ESC comes, and ESC
// alone is the Esc key).
constexpr bool IsKeySequence(std::string_view bytes) {
  return bytes.size() > 1 && static_cast<std::uint8_t>(bytes.front()) == kEscapeByte;
}

// One key sequence of a terminal: its bytes, and the capability of the table
// that it is sent for, with the key.
struct TerminalKeySequence {
  std::string bytes;
  KeyCapability capability;
};

// The keys that the terminals of a family send in their default keypad mode
// as sequences that their entries do not name (the entries name those of the
// application keypad mode, which this program never turns on): a row a key,
// with the capability of the table above that names the key.
struct FamilyKeySequence {
  std::string_view family;  // the types named so, or so and a "-" suffix
  KeyCapability capability;
  std::string_view bytes;
};

inline constexpr FamilyKeySequence kFamilyKeySequences[] = {
    {"st", TableCapability("kdch1"), "\x1b[P"},   // st's Delete
    {"st", TableCapability("kich1"), "\x1b[4h"},  // st's Insert
};

// Whether a terminal type belongs to a family of the table above.
constexpr bool IsOfFamily(std::string_view type, std::string_view family) {
  return type.starts_with(family) && (type.size() == family.size() || type[family.size()] == '-');
}

}  // namespace valscope
