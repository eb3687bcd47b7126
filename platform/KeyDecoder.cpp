#include "platform/KeyDecoder.h"

#include <array>
#include <string_view>

#include "platform/Cp437.h"

namespace valscope {
namespace {

constexpr std::uint8_t ESC = 0x1B;
// A sequence longer than this is no key: it is dropped up to its final byte.
constexpr std::size_t kMaxSequence = 32;

// Modifier bits; terminals send 1 + these bits as the modifier parameter.
constexpr unsigned kShift = 1;
constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;

// The keys that terminals send as sequences. The function keys follow kF1.
enum NamedKey : unsigned { kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1 };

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
unsigned ScanOfPrintable(unsigned c) {
  static const std::uint8_t kScans[95] = {
      0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
      0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
      0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
      0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
      0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
      0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
      0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
      0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
      0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
      0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
      0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
      0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
  };
  return kScans[c - 0x20];
}

// The key of one byte below 128 as a PC keyboard gives it.
KBDKEYINFO ByteKey(unsigned b) {
  switch (b) {
    case 0:
      return Key(0, 0x03);  // Ctrl+2, the NUL key
    case 8:
    case 0x7F:
      return Key(8, 0x0E);  // Backspace
    case 9:
      return Key(9, 0x0F);
    case 13:
      return Key(13, 0x1C);
    case ESC:
      return Key(ESC, 0x01);
    default:
      break;
  }
  // Ctrl+A .. Ctrl+Z, Ctrl+\, Ctrl+], Ctrl+6 and Ctrl+- carry the scan code of
  // the key that types the character 64 places higher.
  if (b < 0x20) return Key(b, ScanOfPrintable(b + 0x40));
  return Key(b, ScanOfPrintable(b));
}

// Alt with a printable key: chChar 0 and the key's scan code; the digit row
// has codes of its own (Alt+1 .. Alt+= are 78 .. 83).
KBDKEYINFO AltPrintable(unsigned c) {
  if (c == ' ') return ByteKey(c);
  unsigned scan = ScanOfPrintable(c);
  if (scan >= 0x02 && scan <= 0x0D) scan += 0x76;
  return Key(0, scan);
}

// Alt with a key that sends a control byte (Backspace, Enter, Tab, Ctrl+X).
KBDKEYINFO AltControl(unsigned b) {
  if (b == 9) return Key(0, 0xA5);  // Alt+Tab
  return Key(0, ByteKey(b).chScan);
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

// The cursor keys: chChar 0xE0 plain and with Ctrl, chChar 0 with Alt; Shift
// alone changes nothing. Function keys: chChar 0; Alt before Ctrl before Shift.
KBDKEYINFO NamedKeyRecord(unsigned key, unsigned mods) {
  static const std::uint8_t kCursorScans[10][3] = {
      // plain, Ctrl, Alt
      {0x48, 0x8D, 0x98},  // Up
      {0x50, 0x91, 0xA0},  // Down
      {0x4D, 0x74, 0x9D},  // Right
      {0x4B, 0x73, 0x9B},  // Left
      {0x47, 0x77, 0x97},  // Home
      {0x4F, 0x75, 0x9F},  // End
      {0x49, 0x84, 0x99},  // PgUp
      {0x51, 0x76, 0xA1},  // PgDn
      {0x52, 0x92, 0xA2},  // Ins
      {0x53, 0x93, 0xA3},  // Del
  };
  if (key < kF1) {
    const std::uint8_t* scans = kCursorScans[key];
    if (mods & kAlt) return Key(0, scans[2]);
    return Key(0xE0, (mods & kCtrl) ? scans[1] : scans[0]);
  }
  const unsigned n = key - kF1;  // 0 for F1
  // F1..F10: plain 3B.., Shift 54.., Ctrl 5E.., Alt 68..; F11, F12: 85, 87, 89, 8B.
  const unsigned row = (mods & kAlt) ? 3 : (mods & kCtrl) ? 2 : (mods & kShift) ? 1 : 0;
  if (n < 10) {
    static const std::uint8_t kBase[4] = {0x3B, 0x54, 0x5E, 0x68};
    return Key(0, kBase[row] + n);
  }
  return Key(0, 0x85 + 2 * row + (n - 10));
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
      return alt ? Key(0, 0x01) : ByteKey(ESC);
    case 13:
      return alt ? Key(0, 0x1C) : ctrl ? Key(10, 0x1C) : ByteKey(13);
    case 9:
      return alt ? Key(0, 0xA5) : ctrl ? Key(0, 0x94) : (mods & kShift) ? Key(0, 0x0F) : ByteKey(9);
    case 8:
    case 0x7F:
      return alt ? Key(0, 0x0E) : ByteKey(8);
    default:
      break;
  }
  if (code < 0x20) return alt ? AltControl(code) : ByteKey(code);
  if (code < 0x7F) {
    if (alt) return AltPrintable(code);
    if (ctrl) return CtrlPrintable(code);
    if ((mods & kShift) && code >= 'a' && code <= 'z') return ByteKey(code - 0x20);
    return ByteKey(code);
  }
  if (alt || ctrl) return std::nullopt;
  if (const auto ch = Cp437FromTyped(code)) return Key(*ch, 0);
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
      return Key(0, 0x0F);  // Shift+Tab
    case 'a':               // rxvt: Shift with the arrows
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

std::optional<KBDKEYINFO> Ss3Key(std::string_view text, char final, unsigned extra) {
  const Params p = ParseParams(text);
  const auto mods = LetterMods(p);
  if (!p.valid || !mods) return std::nullopt;
  if (const auto key = LetterKey(final)) return NamedKeyRecord(*key, *mods | extra);
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with the arrows
    return NamedKeyRecord(kUp + static_cast<unsigned>(final - 'a'), kCtrl | extra);
  }
  // The keypad in application mode.
  static const std::string_view kKeypad = "*+,-./0123456789";  // 'j' .. 'y'
  if (final >= 'j' && final <= 'y') {
    return ByteKey(static_cast<unsigned char>(kKeypad[static_cast<std::size_t>(final - 'j')]));
  }
  if (final == 'M') return ByteKey(13);
  if (final == 'X') return ByteKey('=');
  return std::nullopt;
}

// What one decoding step did with the front of the held bytes.
struct Step {
  std::size_t used = 0;   // bytes taken
  bool needMore = false;  // the bytes may begin a longer unit: wait for more
  bool overlong = false;  // a sequence grew too long: drop it up to its final byte
  std::optional<KBDKEYINFO> key;
  char answer = 0;  // the final byte of a terminal's answer to a query, else 0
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

unsigned At(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool IsFinal(unsigned c, bool csi) {
  return (c >= 0x40 && c <= 0x7E) || (csi && c == '$');
}

// "CSI ? flags u" answers the question for the keyboard enhancement, "CSI ?
// attributes c" the one for the primary device attributes.
bool IsQueryAnswer(std::string_view text, char final) {
  if ((final != 'u' && final != 'c') || text.empty() || text[0] != '?') return false;
  return text.find_first_not_of("0123456789;", 1) == std::string_view::npos;
}

// A CSI or SS3 sequence whose ESC stands at intro; extra holds Alt when an
// ESC came before it (rxvt's Alt with the cursor keys).
Step DecodeSequence(std::string_view s, std::size_t intro, bool atTimeout, unsigned extra) {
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
  if (csi && IsQueryAnswer(text, final)) {
    Step step = Done(i + 1);
    step.answer = final;
    return step;
  }
  return Done(i + 1, csi ? CsiKey(text, final, extra) : Ss3Key(text, final, extra));
}

Step DecodeEscape(std::string_view s, bool atTimeout) {
  if (s.size() < 2) return atTimeout ? Done(1, ByteKey(ESC)) : NeedMore();
  const unsigned b = At(s, 1);
  if (b == '[' || b == 'O') return DecodeSequence(s, 0, atTimeout, 0);
  if (b == ESC) {
    if (s.size() < 3) return atTimeout ? Done(1, ByteKey(ESC)) : NeedMore();
    if (s[2] == '[' || s[2] == 'O') return DecodeSequence(s, 1, atTimeout, kAlt);
    return Done(1, ByteKey(ESC));
  }
  if (b >= 0x20 && b < 0x7F) return Done(2, AltPrintable(b));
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
  return Done(length, ch ? std::optional(Key(*ch, 0)) : std::nullopt);
}

Step DecodeOne(std::string_view s, bool atTimeout, bool utf8) {
  const unsigned b = At(s, 0);
  if (b == ESC) return DecodeEscape(s, atTimeout);
  if (b < 0x80) return Done(1, ByteKey(b));
  if (!utf8) return Done(1, Key(b, 0));
  return DecodeUtf8(s, atTimeout);
}

}  // namespace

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
    const Step step = DecodeOne(rest, atTimeout, utf8_);
    if (step.needMore) break;
    at += step.used;
    skipping_ = step.overlong;
    if (step.key) ready_.push_back(*step.key);
    if (step.answer == 'c') answers_.deviceAttributes = true;
    if (step.answer == 'u') answers_.enhancement = true;
  }
  held_.erase(0, at);
}

}  // namespace valscope
