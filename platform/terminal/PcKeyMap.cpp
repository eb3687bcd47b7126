#include "platform/terminal/PcKeyMap.h"

#include <iterator>

#include "platform/os2/KeyCodes.h"
#include "platform/terminal/Cp437.h"

namespace valscope {
namespace {

KBDKEYINFO Key(unsigned ch, unsigned scan) {
  KBDKEYINFO key;
  key.chChar = static_cast<std::uint8_t>(ch);
  key.chScan = static_cast<std::uint8_t>(scan);
  key.fbStatus = KEY_STATUS_FINAL;
  return key;
}

unsigned ModsOf(unsigned parameter) {
  return parameter == 0 ? 0 : (parameter - 1) & (kShift | kAlt | kCtrl);
}

// The scan code of the US keyboard key that types a printable ASCII character.
ScanCode ScanOfPrintable(unsigned c) {
  static constexpr ScanCode kScans[] = {
      SCAN_SPACE,      SCAN_1,
      SCAN_APOSTROPHE, SCAN_3,  // space ! " #
      SCAN_4,          SCAN_5,
      SCAN_7,          SCAN_APOSTROPHE,  // $ % & '
      SCAN_9,          SCAN_0,
      SCAN_8,          SCAN_EQUALS,  // ( ) * +
      SCAN_COMMA,      SCAN_MINUS,
      SCAN_PERIOD,     SCAN_SLASH,  // , - . /
      SCAN_0,          SCAN_1,
      SCAN_2,          SCAN_3,  // 0 1 2 3
      SCAN_4,          SCAN_5,
      SCAN_6,          SCAN_7,  // 4 5 6 7
      SCAN_8,          SCAN_9,
      SCAN_SEMICOLON,  SCAN_SEMICOLON,  // 8 9 : ;
      SCAN_COMMA,      SCAN_EQUALS,
      SCAN_PERIOD,     SCAN_SLASH,  // < = > ?
      SCAN_2,          SCAN_A,
      SCAN_B,          SCAN_C,  // @ A B C
      SCAN_D,          SCAN_E,
      SCAN_F,          SCAN_G,  // D E F G
      SCAN_H,          SCAN_I,
      SCAN_J,          SCAN_K,  // H I J K
      SCAN_L,          SCAN_M,
      SCAN_N,          SCAN_O,  // L M N O
      SCAN_P,          SCAN_Q,
      SCAN_R,          SCAN_S,  // P Q R S
      SCAN_T,          SCAN_U,
      SCAN_V,          SCAN_W,  // T U V W
      SCAN_X,          SCAN_Y,
      SCAN_Z,          SCAN_LEFT_BRACKET,  // X Y Z [
      SCAN_BACKSLASH,  SCAN_RIGHT_BRACKET,
      SCAN_6,          SCAN_MINUS,  // \ ] ^ _
      SCAN_GRAVE,      SCAN_A,
      SCAN_B,          SCAN_C,  // ` a b c
      SCAN_D,          SCAN_E,
      SCAN_F,          SCAN_G,  // d e f g
      SCAN_H,          SCAN_I,
      SCAN_J,          SCAN_K,  // h i j k
      SCAN_L,          SCAN_M,
      SCAN_N,          SCAN_O,  // l m n o
      SCAN_P,          SCAN_Q,
      SCAN_R,          SCAN_S,  // p q r s
      SCAN_T,          SCAN_U,
      SCAN_V,          SCAN_W,  // t u v w
      SCAN_X,          SCAN_Y,
      SCAN_Z,          SCAN_LEFT_BRACKET,  // x y z {
      SCAN_BACKSLASH,  SCAN_RIGHT_BRACKET,
      SCAN_GRAVE,  // | } ~
  };
  static_assert(std::size(kScans) == '~' - ' ' + 1, "a scan code for each printable character");
  return kScans[c - ' '];
}

// The key of one byte below 128 as a PC keyboard gives it.
KBDKEYINFO ByteKey(unsigned b) {
  switch (b) {
    case 0:
      return Key(0, SCAN_2);  // Ctrl+2, the NUL key
    case '\b':
    case kDeleteByte:
      return Key('\b', SCAN_BACKSPACE);
    case '\t':
      return Key('\t', SCAN_TAB);
    case '\r':
      return Key('\r', SCAN_ENTER);
    case kEscapeByte:
      return Key(kEscapeByte, SCAN_ESC);
    default:
      break;
  }
  // Ctrl+A .. Ctrl+Z, Ctrl+\, Ctrl+], Ctrl+6 and Ctrl+- carry the scan code of
  // the key that types the character 64 places higher.
  if (b < 0x20) return Key(b, ScanOfPrintable(b + 0x40));
  return Key(b, ScanOfPrintable(b));
}

// Alt with a printable key: chChar 0 and the key's scan code; the digit row
// has codes of its own (Alt+1 .. Alt+=).
KBDKEYINFO AltPrintable(unsigned c) {
  if (c == ' ') return ByteKey(c);
  unsigned scan = ScanOfPrintable(c);
  if (scan >= SCAN_1 && scan <= SCAN_EQUALS) scan = SCAN_ALT_1 + (scan - SCAN_1);
  return Key(KEY_CHAR_EXTENDED, scan);
}

// Alt with a key that sends a control byte (Backspace, Enter, Tab, Ctrl+X).
KBDKEYINFO AltControl(unsigned b) {
  if (b == '\t') return Key(KEY_CHAR_EXTENDED, SCAN_ALT_TAB);
  return Key(KEY_CHAR_EXTENDED, ByteKey(b).chScan);
}

// Ctrl with a printable key, as a terminal without the enhancement would send
// it; the keys that have no control character give nothing.
std::optional<KBDKEYINFO> CtrlPrintable(unsigned c) {
  if (c >= 'a' && c <= 'z') c -= 0x20;
  if (c >= 'A' && c <= 'Z') return Key(c - 0x40, ScanOfPrintable(c));
  switch (c) {
    case '@':
    case '2':
    case ' ':
      return ByteKey(0);
    case '[':
    case '\\':
    case ']':
    case '^':
    case '_':
      return ByteKey(c - 0x40);
    case '6':
      return ByteKey(0x1E);
    case '-':
      return ByteKey(0x1F);
    default:
      return std::nullopt;
  }
}

// The scan codes of a key that terminals send as a sequence, plain and with
// each modifier alone. Shift alone changes no cursor or editing key, and
// Shift+Tab is one key whatever else is held.
struct NamedKeyScans {
  NamedKey key;
  ScanCode plain, shift, ctrl, alt;
};

// A row for each key, in the order of the keys, which index it.
constexpr NamedKeyScans kNamedKeyScans[] = {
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
    {kBackTab, SCAN_TAB, SCAN_TAB, SCAN_TAB, SCAN_TAB},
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

constexpr bool EachRowAtItsKey() {
  for (std::size_t i = 0; i < std::size(kNamedKeyScans); ++i) {
    if (kNamedKeyScans[i].key != i) return false;
  }
  return std::size(kNamedKeyScans) == kNamedKeyCount;
}
static_assert(EachRowAtItsKey(), "one row for each key, at the key's place");

// A key that terminals send as a sequence: an extended key, chChar 0 and the
// key's scan code. A PC key has one modifier: Alt counts before Ctrl, Ctrl
// before Shift.
KBDKEYINFO NamedKeyRecord(NamedKey key, unsigned mods) {
  const NamedKeyScans& scans = kNamedKeyScans[key];
  const ScanCode scan = (mods & kAlt)     ? scans.alt
                        : (mods & kCtrl)  ? scans.ctrl
                        : (mods & kShift) ? scans.shift
                                          : scans.plain;
  return Key(KEY_CHAR_EXTENDED, scan);
}

std::optional<KBDKEYINFO> TextKey(unsigned code, unsigned mods);

// The keypad keys of the enhancement that type a character, and the
// character; the others are cursor and editing keys.
struct KeypadText {
  KeypadCode code;
  char text;
};
constexpr KeypadText kKeypadTexts[] = {
    {kKeypad0, '0'},        {kKeypad1, '1'},         {kKeypad2, '2'},       {kKeypad3, '3'},
    {kKeypad4, '4'},        {kKeypad5, '5'},         {kKeypad6, '6'},       {kKeypad7, '7'},
    {kKeypad8, '8'},        {kKeypad9, '9'},         {kKeypadDecimal, '.'}, {kKeypadDivide, '/'},
    {kKeypadMultiply, '*'}, {kKeypadSubtract, '-'},  {kKeypadAdd, '+'},     {kKeypadEnter, '\r'},
    {kKeypadEqual, '='},    {kKeypadSeparator, ','},
};
struct KeypadNamedKey {
  KeypadCode code;
  NamedKey key;
};
constexpr KeypadNamedKey kKeypadNamedKeys[] = {
    {kKeypadLeft, kLeft},   {kKeypadRight, kRight},   {kKeypadUp, kUp},     {kKeypadDown, kDown},
    {kKeypadPageUp, kPgUp}, {kKeypadPageDown, kPgDn}, {kKeypadHome, kHome}, {kKeypadEnd, kEnd},
    {kKeypadInsert, kIns},  {kKeypadDelete, kDel},
};
static_assert(std::size(kKeypadTexts) + std::size(kKeypadNamedKeys) == kKeypadDelete - kKeypad0 + 1,
              "every keypad key is in one of the two tables");

// A keypad key of the enhancement, as the key it stands for.
std::optional<KBDKEYINFO> KeypadKey(unsigned code, unsigned mods) {
  for (const KeypadText& row : kKeypadTexts) {
    if (row.code == code) return TextKey(static_cast<unsigned char>(row.text), mods);
  }
  for (const KeypadNamedKey& row : kKeypadNamedKeys) {
    if (row.code == code) return NamedKeyRecord(row.key, mods);
  }
  return std::nullopt;
}

// A typed character: its character of the code page, if it has one.
std::optional<KBDKEYINFO> CharacterKey(char32_t code) {
  if (const auto ch = Cp437FromTyped(code)) return Key(*ch, SCAN_NONE);
  return std::nullopt;
}

// A key named by its Unicode code point with modifiers, as the enhancement
// and modifyOtherKeys send it.
std::optional<KBDKEYINFO> TextKey(unsigned code, unsigned mods) {
  if (IsKeypadCode(code)) return KeypadKey(code, mods);
  const bool alt = mods & kAlt;
  const bool ctrl = mods & kCtrl;
  switch (code) {
    case 0:
      return std::nullopt;
    case kEscapeByte:
      return alt ? Key(KEY_CHAR_EXTENDED, SCAN_ESC) : ByteKey(kEscapeByte);
    case '\r':
      return alt    ? Key(KEY_CHAR_EXTENDED, SCAN_ENTER)
             : ctrl ? Key('\n', SCAN_ENTER)
                    : ByteKey('\r');
    case '\t':
      return alt               ? Key(KEY_CHAR_EXTENDED, SCAN_ALT_TAB)
             : ctrl            ? Key(KEY_CHAR_EXTENDED, SCAN_CTRL_TAB)
             : (mods & kShift) ? Key(KEY_CHAR_EXTENDED, SCAN_TAB)
                               : ByteKey('\t');
    case '\b':
    case kDeleteByte:
      return alt ? Key(KEY_CHAR_EXTENDED, SCAN_BACKSPACE) : ByteKey('\b');
    default:
      break;
  }
  if (code < 0x20) return alt ? AltControl(code) : ByteKey(code);
  if (code < kDeleteByte) {
    if (alt) return AltPrintable(code);
    if (ctrl) return CtrlPrintable(code);
    if ((mods & kShift) && code >= 'a' && code <= 'z') return ByteKey(code - 0x20);
    return ByteKey(code);
  }
  if (alt || ctrl) return std::nullopt;
  return CharacterKey(code);
}

// The modifiers of a letter-final sequence: "1 ; m", or the older single "m".
std::optional<unsigned> LetterMods(const SequenceParams& p) {
  if (p.count == 0) return 0u;
  if (p.count == 1) return ModsOf(p.value[0]);
  if (p.count == 2 && p.value[0] <= 1) return ModsOf(p.value[1]);
  return std::nullopt;
}

// The key of a final byte, as a table of the finals and their keys.
struct FinalKey {
  char final;
  NamedKey key;
};

template <std::size_t kCount>
std::optional<NamedKey> KeyOfFinal(const FinalKey (&table)[kCount], char32_t final) {
  for (const FinalKey& row : table) {
    if (static_cast<char32_t>(row.final) == final) return row.key;
  }
  return std::nullopt;
}

// The letter finals of the cursor keys and F1 to F4 (CSI and SS3).
std::optional<NamedKey> LetterKey(char final) {
  static constexpr FinalKey kLetters[] = {
      {'A', kUp},   {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'F', kEnd},
      {'H', kHome}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
  };
  return KeyOfFinal(kLetters, final);
}

// rxvt's arrows with a modifier: the arrows' finals in lower case.
std::optional<NamedKey> RxvtArrow(char final) {
  static constexpr FinalKey kArrows[] = {{'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft}};
  return KeyOfFinal(kArrows, final);
}

// "CSI n ~": VT220 numbering, with rxvt's Home 7 and End 8; F13..F20 are the
// shifted F3..F10 of rxvt and the Linux console.
std::optional<KBDKEYINFO> TildeKey(unsigned n, unsigned mods) {
  struct Entry {
    std::uint8_t n;
    NamedKey key;
    std::uint8_t mods;
  };
  static constexpr Entry kTable[] = {
      {1, kHome, 0},     {2, kIns, 0},      {3, kDel, 0},      {4, kEnd, 0},
      {5, kPgUp, 0},     {6, kPgDn, 0},     {7, kHome, 0},     {8, kEnd, 0},
      {11, kF1, 0},      {12, kF2, 0},      {13, kF3, 0},      {14, kF4, 0},
      {15, kF5, 0},      {17, kF6, 0},      {18, kF7, 0},      {19, kF8, 0},
      {20, kF9, 0},      {21, kF10, 0},     {23, kF11, 0},     {24, kF12, 0},
      {25, kF3, kShift}, {26, kF4, kShift}, {28, kF5, kShift}, {29, kF6, kShift},
      {31, kF7, kShift}, {32, kF8, kShift}, {33, kF9, kShift}, {34, kF10, kShift},
  };
  for (const Entry& entry : kTable) {
    if (entry.n == n) return NamedKeyRecord(entry.key, mods | entry.mods);
  }
  return std::nullopt;
}

// rxvt tells the modifiers of its "CSI n" keys by the final byte.
unsigned RxvtMods(char final) {
  switch (final) {
    case '^':
      return kCtrl;
    case '$':
      return kShift;
    case '@':
      return kCtrl | kShift;
    default:
      return 0;
  }
}

std::optional<KBDKEYINFO> CsiKey(const SequenceParams& p, char final, unsigned extra) {
  if (!p.valid) return std::nullopt;
  const unsigned mods = (p.count >= 2 ? ModsOf(p.value[1]) : 0) | extra;
  switch (final) {
    case 'u':
      if (p.count > 3) return std::nullopt;
      if (p.sub[1] == 3) return std::nullopt;  // a key release
      return TextKey(p.value[0], mods);
    case '~':
      if (p.value[0] == 27 && p.count == 3) return TextKey(p.value[2], mods);  // modifyOtherKeys
      [[fallthrough]];
    case '^':
    case '$':
    case '@':
      if (p.count > 2) return std::nullopt;
      return TildeKey(p.value[0], mods | RxvtMods(final));
    case 'Z':
      return NamedKeyRecord(kBackTab, 0);
    case 'a':  // rxvt: Shift with the arrows
    case 'b':
    case 'c':
    case 'd':
      if (const auto arrow = RxvtArrow(final); arrow && p.count == 0)
        return NamedKeyRecord(*arrow, kShift | extra);
      return std::nullopt;
    default:
      break;
  }
  const auto key = LetterKey(final);
  const auto letterMods = LetterMods(p);
  if (!key || !letterMods) return std::nullopt;
  return NamedKeyRecord(*key, *letterMods | extra);
}

// SS3 sequences: the cursor keys and F1 to F4 (with xterm's modifiers), and
// rxvt's Ctrl with the arrows. The keypad's SS3 forms are sent only in its
// application mode, which the program never turns on, so they are no keys.
std::optional<KBDKEYINFO> Ss3Key(const SequenceParams& p, char final, unsigned extra) {
  const auto mods = LetterMods(p);
  if (!p.valid || !mods) return std::nullopt;
  if (const auto key = LetterKey(final)) return NamedKeyRecord(*key, *mods | extra);
  if (const auto arrow = RxvtArrow(final)) return NamedKeyRecord(*arrow, kCtrl | extra);
  return std::nullopt;
}

// The Linux console's F1 to F5: CSI [ A to E.
std::optional<KBDKEYINFO> ConsoleFunctionKey(char32_t final, unsigned extra) {
  static constexpr FinalKey kFunctions[] = {
      {'A', kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5}};
  if (const auto key = KeyOfFinal(kFunctions, final)) return NamedKeyRecord(*key, extra);
  return std::nullopt;
}

// Alt with a key that sends one byte below 128.
KBDKEYINFO AltKey(unsigned b) {
  return b >= 0x20 && b < kDeleteByte ? AltPrintable(b) : AltControl(b);
}

// A byte as it came: below 128 the key of that byte, from 128 up (a
// terminal that is not UTF-8) that character of the code page.
KBDKEYINFO PlainByteKey(unsigned b) {
  return b < 0x80 ? ByteKey(b) : Key(b, SCAN_NONE);
}

}  // namespace

KBDKEYINFO PcKeyOf(TerminalKey key) {
  return NamedKeyRecord(key.key, key.modifiers);
}

std::optional<KBDKEYINFO> PcKeyOf(const KeyToken& token) {
  const unsigned extra = token.alt ? kAlt : kNoModifier;
  const auto final = static_cast<char>(token.code);
  switch (token.kind) {
    case KeyToken::Kind::kByte:
      return PlainByteKey(token.code);
    case KeyToken::Kind::kCharacter:
      return CharacterKey(token.code);
    case KeyToken::Kind::kAlt:
      return AltKey(token.code);
    case KeyToken::Kind::kCsi:
      return CsiKey(token.params, final, extra);
    case KeyToken::Kind::kSs3:
      return Ss3Key(token.params, final, extra);
    case KeyToken::Kind::kConsoleFunction:
      return ConsoleFunctionKey(token.code, extra);
    case KeyToken::Kind::kTerminalKey:
      return PcKeyOf(token.key);
  }
  return std::nullopt;
}

}  // namespace valscope
