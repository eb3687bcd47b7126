#include "platform/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/Cp437.h"
#include "platform/TerminalKeys.h"

namespace valscope {
namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t DEL = 0x7F;
// A sequence longer than this is no key: it is dropped up to its final byte.
constexpr std::size_t kMaxSequence = 32;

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
  static constexpr ScanCode kScans[95] = {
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
  return kScans[c - 0x20];
}

// The key of one byte below 128 as a PC keyboard gives it.
KBDKEYINFO ByteKey(unsigned b) {
  switch (b) {
    case 0:
      return Key(0, SCAN_2);  // Ctrl+2, the NUL key
    case '\b':
    case DEL:
      return Key('\b', SCAN_BACKSPACE);
    case '\t':
      return Key('\t', SCAN_TAB);
    case '\r':
      return Key('\r', SCAN_ENTER);
    case ESC:
      return Key(ESC, SCAN_ESC);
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

// The cursor and editing keys, plain, with Ctrl and with Alt; Shift alone
// changes nothing. Function keys: Alt before Ctrl before Shift. All are
// extended keys: chChar 0 and the key's scan code.
KBDKEYINFO NamedKeyRecord(unsigned key, unsigned mods) {
  if (key == kBackTab) return Key(KEY_CHAR_EXTENDED, SCAN_TAB);
  static constexpr ScanCode kCursorScans[10][3] = {
      // plain, Ctrl, Alt
      {SCAN_UP, SCAN_CTRL_UP, SCAN_ALT_UP},          {SCAN_DOWN, SCAN_CTRL_DOWN, SCAN_ALT_DOWN},
      {SCAN_RIGHT, SCAN_CTRL_RIGHT, SCAN_ALT_RIGHT}, {SCAN_LEFT, SCAN_CTRL_LEFT, SCAN_ALT_LEFT},
      {SCAN_HOME, SCAN_CTRL_HOME, SCAN_ALT_HOME},    {SCAN_END, SCAN_CTRL_END, SCAN_ALT_END},
      {SCAN_PGUP, SCAN_CTRL_PGUP, SCAN_ALT_PGUP},    {SCAN_PGDN, SCAN_CTRL_PGDN, SCAN_ALT_PGDN},
      {SCAN_INS, SCAN_CTRL_INS, SCAN_ALT_INS},       {SCAN_DEL, SCAN_CTRL_DEL, SCAN_ALT_DEL},
  };
  if (key < kF1) {
    const ScanCode* scans = kCursorScans[key];
    return Key(KEY_CHAR_EXTENDED, scans[(mods & kAlt) ? 2 : (mods & kCtrl) ? 1 : 0]);
  }
  const unsigned n = key - kF1;  // 0 for F1
  const unsigned row = (mods & kAlt) ? 3 : (mods & kCtrl) ? 2 : (mods & kShift) ? 1 : 0;
  if (n < 10) {
    static constexpr ScanCode kBase[4] = {SCAN_F1, SCAN_SHIFT_F1, SCAN_CTRL_F1, SCAN_ALT_F1};
    return Key(KEY_CHAR_EXTENDED, kBase[row] + n);
  }
  // F11 and F12 with each modifier follow one another: F11, F12, Shift+F11, ...
  return Key(KEY_CHAR_EXTENDED, SCAN_F11 + 2 * row + (n - 10));
}

std::optional<KBDKEYINFO> TextKey(unsigned code, unsigned mods);

// The keypad keys of the enhancement (private-use code points), as the keys
// they stand for.
std::optional<KBDKEYINFO> KeypadKey(unsigned code, unsigned mods) {
  static const char kText[] = "0123456789./*-+\r=,";  // 57399 .. 57416
  static const unsigned kKeys[] = {kLeft, kRight, kUp,  kDown, kPgUp,
                                   kPgDn, kHome,  kEnd, kIns,  kDel};  // 57417 .. 57426
  const unsigned index = code - 57399;
  if (index < sizeof kText - 1) return TextKey(static_cast<unsigned char>(kText[index]), mods);
  return NamedKeyRecord(kKeys[index - (sizeof kText - 1)], mods);
}

// A key named by its Unicode code point with modifiers, as the enhancement
// and modifyOtherKeys send it.
std::optional<KBDKEYINFO> TextKey(unsigned code, unsigned mods) {
  if (code >= 57399 && code <= 57426) return KeypadKey(code, mods);
  const bool alt = mods & kAlt;
  const bool ctrl = mods & kCtrl;
  switch (code) {
    case 0:
      return std::nullopt;
    case ESC:
      return alt ? Key(KEY_CHAR_EXTENDED, SCAN_ESC) : ByteKey(ESC);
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
    case DEL:
      return alt ? Key(KEY_CHAR_EXTENDED, SCAN_BACKSPACE) : ByteKey('\b');
    default:
      break;
  }
  if (code < 0x20) return alt ? AltControl(code) : ByteKey(code);
  if (code < DEL) {
    if (alt) return AltPrintable(code);
    if (ctrl) return CtrlPrintable(code);
    if ((mods & kShift) && code >= 'a' && code <= 'z') return ByteKey(code - 0x20);
    return ByteKey(code);
  }
  if (alt || ctrl) return std::nullopt;
  if (const auto ch = Cp437FromTyped(code)) return Key(*ch, SCAN_NONE);
  return std::nullopt;
}

// The parameters of a CSI or SS3 sequence: numbers separated by ";", each
// possibly with ":" sub-fields, of which the first two are kept.
struct Params {
  static constexpr std::size_t kKept = 4;
  std::array<unsigned, kKept> value{};  // 0 when empty
  std::array<unsigned, kKept> sub{};    // the sub-field after the first ":"
  std::size_t count = 0;
  bool valid = true;  // false with private markers or intermediate bytes
};

Params ParseParams(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  unsigned field = 0;
  for (const char c : text) {
    const std::size_t index = p.count - 1;
    if (c >= '0' && c <= '9') {
      if (index >= Params::kKept || field > 1) continue;
      unsigned& number = field == 0 ? p.value[index] : p.sub[index];
      if (number < 0x1000000) number = number * 10 + static_cast<unsigned>(c - '0');
    } else if (c == ';') {
      ++p.count;
      field = 0;
    } else if (c == ':') {
      ++field;
    } else {
      p.valid = false;
    }
  }
  return p;
}

// The modifiers of a letter-final sequence: "1 ; m", or the older single "m".
std::optional<unsigned> LetterMods(const Params& p) {
  if (p.count == 0) return 0u;
  if (p.count == 1) return ModsOf(p.value[0]);
  if (p.count == 2 && p.value[0] <= 1) return ModsOf(p.value[1]);
  return std::nullopt;
}

std::optional<unsigned> LetterKey(char final) {
  static const std::string_view kFinals = "ABCDFHPQRS";
  static const unsigned kKeys[] = {kUp,   kDown, kRight,  kLeft,   kEnd,
                                   kHome, kF1,   kF1 + 1, kF1 + 2, kF1 + 3};
  const std::size_t at = kFinals.find(final);
  if (at == std::string_view::npos) return std::nullopt;
  return kKeys[at];
}

// "CSI n ~": VT220 numbering, with rxvt's Home 7 and End 8; F13..F20 are the
// shifted F3..F10 of rxvt and the Linux console.
std::optional<KBDKEYINFO> TildeKey(unsigned n, unsigned mods) {
  struct Entry {
    std::uint8_t n;
    std::uint8_t key;
    std::uint8_t mods;
  };
  static const Entry kTable[] = {
      {1, kHome, 0},         {2, kIns, 0},          {3, kDel, 0},          {4, kEnd, 0},
      {5, kPgUp, 0},         {6, kPgDn, 0},         {7, kHome, 0},         {8, kEnd, 0},
      {11, kF1, 0},          {12, kF1 + 1, 0},      {13, kF1 + 2, 0},      {14, kF1 + 3, 0},
      {15, kF1 + 4, 0},      {17, kF1 + 5, 0},      {18, kF1 + 6, 0},      {19, kF1 + 7, 0},
      {20, kF1 + 8, 0},      {21, kF1 + 9, 0},      {23, kF1 + 10, 0},     {24, kF1 + 11, 0},
      {25, kF1 + 2, kShift}, {26, kF1 + 3, kShift}, {28, kF1 + 4, kShift}, {29, kF1 + 5, kShift},
      {31, kF1 + 6, kShift}, {32, kF1 + 7, kShift}, {33, kF1 + 8, kShift}, {34, kF1 + 9, kShift},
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

std::optional<KBDKEYINFO> CsiKey(std::string_view text, char final, unsigned extra) {
  const Params p = ParseParams(text);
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
    case 'a':                                   // rxvt: Shift with the arrows
    case 'b':
    case 'c':
    case 'd':
      if (p.count != 0) return std::nullopt;
      return NamedKeyRecord(kUp + static_cast<unsigned>(final - 'a'), kShift | extra);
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
std::optional<KBDKEYINFO> Ss3Key(std::string_view text, char final, unsigned extra) {
  const Params p = ParseParams(text);
  const auto mods = LetterMods(p);
  if (!p.valid || !mods) return std::nullopt;
  if (const auto key = LetterKey(final)) return NamedKeyRecord(*key, *mods | extra);
  if (final >= 'a' && final <= 'd') {
    return NamedKeyRecord(kUp + static_cast<unsigned>(final - 'a'), kCtrl | extra);
  }
  return std::nullopt;
}

// A 1-based number of a report, 0-based here (a 0 counts as 1).
std::uint16_t ReportNumber(unsigned value) {
  return static_cast<std::uint16_t>(std::clamp(value, 1u, 65535u) - 1);
}

// "ESC [ row ; column R", the answer to the cursor position question.
// Each number has 1 to 5 digits.
std::optional<CursorPosition> CursorReportOf(std::string_view text, char final) {
  const std::size_t separator = text.find(';');
  if (final != 'R' || separator == std::string_view::npos ||
      text.find_first_not_of("0123456789;") != std::string_view::npos)
    return std::nullopt;
  const std::size_t rowDigits = separator;
  const std::size_t columnDigits = text.size() - separator - 1;
  if (rowDigits < 1 || rowDigits > 5 || columnDigits < 1 || columnDigits > 5) return std::nullopt;
  const Params p = ParseParams(text);
  if (p.count != 2) return std::nullopt;
  return CursorPosition{ReportNumber(p.value[0]), ReportNumber(p.value[1])};
}

// "CSI ? flags u" answers the question for the keyboard enhancement, "CSI ?
// attributes c" the one for the primary device attributes.
bool IsQueryAnswer(std::string_view text, char final) {
  if ((final != 'u' && final != 'c') || text.empty() || text[0] != '?') return false;
  return text.find_first_not_of("0123456789;", 1) == std::string_view::npos;
}

unsigned At(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool IsFinal(unsigned c, bool csi) {
  return (c >= 0x40 && c <= 0x7E) || (csi && c == '$');
}

// What one decoding step did with the front of the held bytes.
struct Step {
  std::size_t used = 0;   // bytes taken
  bool needMore = false;  // the bytes may begin a longer unit: wait for more
  bool overlong = false;  // a sequence grew too long: drop it up to its final byte
  std::optional<KBDKEYINFO> key;
  char answer = 0;          // the final byte of a terminal's answer to a question, else 0
  CursorPosition position;  // with the answer 'R'
};

Step Done(std::size_t used, std::optional<KBDKEYINFO> key = std::nullopt) {
  Step step;
  step.used = used;
  step.key = key;
  return step;
}

Step NeedMore() {
  Step step;
  step.needMore = true;
  return step;
}

Step Answer(std::size_t used, char final) {
  Step step = Done(used);
  step.answer = final;
  return step;
}

// A CSI or SS3 sequence whose ESC stands at intro; extra holds Alt when an
// ESC came before it (rxvt's Alt with the cursor keys).
Step DecodeSequence(std::string_view s, std::size_t intro, bool atTimeout, unsigned extra,
                    bool cursorReportExpected) {
  const unsigned introducer = At(s, intro + 1);
  const bool csi = introducer == '[';
  const std::size_t body = intro + 2;
  if (csi && body < s.size() && s[body] == '[') {  // Linux console: F1..F5 as CSI [ A .. E
    if (body + 1 >= s.size()) return atTimeout ? Done(s.size()) : NeedMore();
    const unsigned c = At(s, body + 1);
    if (!IsFinal(c, false)) return Done(body + 1);
    if (c < 'A' || c > 'E') return Done(body + 2);
    return Done(body + 2, NamedKeyRecord(kF1 + (c - 'A'), extra));
  }
  std::size_t i = body;
  while (i < s.size() && At(s, i) >= 0x20 && At(s, i) <= 0x3F && !IsFinal(At(s, i), csi)) {
    ++i;
    if (i - intro > kMaxSequence) {
      Step step = Done(i);
      step.overlong = true;
      return step;
    }
  }
  if (i == s.size() && !atTimeout) return NeedMore();
  if (i == s.size() || !IsFinal(At(s, i), csi)) {
    // Cut short by the wait or by a byte that belongs to no sequence: ESC with
    // only its introducer is Alt with that key, anything longer is dropped.
    return Done(i, i == body ? std::optional(AltPrintable(introducer)) : std::nullopt);
  }
  const std::string_view text = s.substr(body, i - body);
  const char final = s[i];
  if (csi && extra == 0 && IsQueryAnswer(text, final)) return Answer(i + 1, final);
  if (csi && extra == 0 && cursorReportExpected) {
    if (const std::optional<CursorPosition> position = CursorReportOf(text, final)) {
      Step step = Answer(i + 1, final);
      step.position = *position;
      return step;
    }
  }
  return Done(i + 1, csi ? CsiKey(text, final, extra) : Ss3Key(text, final, extra));
}

Step DecodeEscape(std::string_view s, bool atTimeout, bool cursorReportExpected) {
  if (s.size() < 2) return atTimeout ? Done(1, ByteKey(ESC)) : NeedMore();
  const unsigned b = At(s, 1);
  if (b == '[' || b == 'O') return DecodeSequence(s, 0, atTimeout, 0, cursorReportExpected);
  if (b == ESC) {
    if (s.size() < 3) return atTimeout ? Done(1, ByteKey(ESC)) : NeedMore();
    if (s[2] == '[' && cursorReportExpected) {
      // Esc typed just before the answer: the Esc key, then the answer.
      const Step inner = DecodeSequence(s, 1, atTimeout, 0, true);
      if (inner.needMore) return inner;
      if (inner.answer == 'R') return Done(1, ByteKey(ESC));
    }
    if (s[2] == '[' || s[2] == 'O') return DecodeSequence(s, 1, atTimeout, kAlt, false);
    return Done(1, ByteKey(ESC));
  }
  if (b >= 0x20 && b < DEL) return Done(2, AltPrintable(b));
  if (b < 0x80) return Done(2, AltControl(b));
  return Done(1, ByteKey(ESC));  // Esc, then a character from 128 up
}

Step DecodeUtf8(std::string_view s, bool atTimeout) {
  const unsigned lead = At(s, 0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return Done(1);  // a stray continuation byte or no lead byte at all
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return atTimeout ? Done(i) : NeedMore();
    const unsigned c = At(s, i);
    if ((c & 0xC0) != 0x80) return Done(i);  // cut short: the byte starts afresh
    code = (code << 6) | (c & 0x3F);
  }
  static const char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF) return Done(length);  // over-long form
  const auto ch = Cp437FromTyped(code);
  return Done(length, ch ? std::optional(Key(*ch, SCAN_NONE)) : std::nullopt);
}

// The longest of the terminal's own key sequences at the front of the held
// bytes; NeedMore when the bytes may still become one.
Step DecodeTerminalKey(const std::vector<std::pair<std::string, KBDKEYINFO>>& keys,
                       std::string_view held, bool atTimeout) {
  Step best;
  bool prefix = false;
  for (const auto& [sequence, key] : keys) {
    if (held.starts_with(sequence)) {
      if (sequence.size() > best.used) best = Done(sequence.size(), key);
    } else if (std::string_view(sequence).starts_with(held)) {
      prefix = true;
    }
  }
  if (best.used == 0 && prefix && !atTimeout) return NeedMore();
  return best;
}

}  // namespace

std::optional<KBDKEYINFO> KeyDecoder::KeyOfCapability(const std::string& name) {
  const std::optional<TerminalKey> key = valscope::KeyOfCapability(name);
  if (!key) return std::nullopt;
  return NamedKeyRecord(key->key, key->modifiers);
}

void KeyDecoder::UseTerminalKeys(
    const std::vector<std::pair<std::string, std::string>>& capabilities) {
  terminalKeys_.clear();
  for (const auto& [name, sequence] : capabilities) {
    if (sequence.size() < 2 || sequence[0] != ESC) continue;
    if (const std::optional<KBDKEYINFO> key = KeyOfCapability(name))
      terminalKeys_.emplace_back(sequence, *key);
  }
}

void KeyDecoder::Feed(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  held_.append(reinterpret_cast<const char*>(bytes), count);
  Decode(false);
}

std::optional<KBDKEYINFO> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  const KBDKEYINFO key = ready_.front();
  ready_.pop_front();
  return key;
}

void KeyDecoder::Discard() {
  held_.clear();
  ready_.clear();
  skipping_ = false;
}

void KeyDecoder::Timeout() {
  Decode(true);
  skipping_ = false;
}

void KeyDecoder::TakeAnswer(char answer, CursorPosition position) {
  switch (answer) {
    case 'c':
      answers_.deviceAttributes = true;
      break;
    case 'u':
      answers_.enhancement = true;
      break;
    case 'R':
      --cursorReportsOutstanding_;
      cursorReport_ = position;
      break;
    default:
      break;
  }
}

void KeyDecoder::Decode(bool atTimeout) {
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(at);
    if (skipping_) {
      // The tail of an over-long sequence: its parameters and its final byte.
      const unsigned c = At(rest, 0);
      if (c >= 0x20 && c <= 0x7E) ++at;
      if (c < 0x20 || c >= 0x40) skipping_ = false;
      continue;
    }
    Step step;
    const unsigned b = At(rest, 0);
    if (b == ESC) {
      step = DecodeEscape(rest, atTimeout, CursorReportOutstanding());
      if (step.answer == 0) {
        // The terminal's own key sequences come before the common families.
        const Step own = DecodeTerminalKey(terminalKeys_, rest, atTimeout);
        if (own.key || own.needMore) step = own;
      }
    } else if (b < 0x80) {
      step = Done(1, ByteKey(b));
    } else if (!utf8_) {
      step = Done(1, Key(b, SCAN_NONE));
    } else {
      step = DecodeUtf8(rest, atTimeout);
    }
    if (step.needMore) break;
    at += step.used;
    skipping_ = step.overlong;
    if (step.key) ready_.push_back(*step.key);
    TakeAnswer(step.answer, step.position);
  }
  held_.erase(0, at);
}

}  // namespace valscope
