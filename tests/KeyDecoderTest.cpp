#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/Cp437.h"
#include "platform/KeyDecoder.h"

namespace valscope {
namespace {

struct Typed {
  unsigned ch;
  unsigned scan;
  bool operator==(const Typed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Typed& key) {
  return out << "{" << std::hex << key.ch << "," << key.scan << std::dec << "}";
}

void Drain(KeyDecoder& decoder, std::vector<Typed>& keys) {
  while (const auto key = decoder.Next()) {
    EXPECT_EQ(key->fbStatus, KEY_STATUS_FINAL);
    keys.push_back({key->chChar, key->chScan});
  }
}

void Feed(KeyDecoder& decoder, const std::string& bytes) {
  decoder.Feed(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Feeds the bytes in pieces of the given size (0: all at once), then lets the
// wait run out if the decoder still holds bytes.
std::vector<Typed> Decode(const std::string& bytes, std::size_t piece, bool utf8 = true,
                          bool enhanced = false) {
  KeyDecoder decoder(utf8);
  decoder.SetEnhanced(enhanced);
  std::vector<Typed> keys;
  const std::size_t step = piece == 0 ? bytes.size() : piece;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    Feed(decoder, bytes.substr(at, step));
    Drain(decoder, keys);
  }
  if (decoder.Pending()) {
    decoder.Timeout();
    Drain(decoder, keys);
  }
  EXPECT_FALSE(decoder.Pending());
  return keys;
}

constexpr unsigned X = 0xE0;  // chChar of the extended keys

struct SequenceCase {
  const char* name;
  std::string bytes;
  std::vector<Typed> keys;
  bool utf8 = true;
  bool enhanced = false;
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
  *out << c.name;
}

std::string CaseName(const testing::TestParamInfo<SequenceCase>& info) {
  return info.param.name;
}

class KeySequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequence, AtOnce) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(Decode(c.bytes, 0, c.utf8, c.enhanced), c.keys);
}

TEST_P(KeySequence, OneByteAtATime) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(Decode(c.bytes, 1, c.utf8, c.enhanced), c.keys);
}

INSTANTIATE_TEST_SUITE_P(
    Xterm, KeySequence,
    testing::Values(
        SequenceCase{"Up", "\x1b[A", {{X, 0x48}}}, SequenceCase{"Down", "\x1b[B", {{X, 0x50}}},
        SequenceCase{"Right", "\x1b[C", {{X, 0x4D}}}, SequenceCase{"Left", "\x1b[D", {{X, 0x4B}}},
        SequenceCase{"Home", "\x1b[H", {{X, 0x47}}}, SequenceCase{"End", "\x1b[F", {{X, 0x4F}}},
        SequenceCase{"Ss3Up", "\x1bOA", {{X, 0x48}}},
        SequenceCase{"Ss3Left", "\x1bOD", {{X, 0x4B}}},
        SequenceCase{"Ss3Home", "\x1bOH", {{X, 0x47}}},
        SequenceCase{"Ss3End", "\x1bOF", {{X, 0x4F}}}, SequenceCase{"Ins", "\x1b[2~", {{X, 0x52}}},
        SequenceCase{"Del", "\x1b[3~", {{X, 0x53}}}, SequenceCase{"PgUp", "\x1b[5~", {{X, 0x49}}},
        SequenceCase{"PgDn", "\x1b[6~", {{X, 0x51}}}, SequenceCase{"F1", "\x1bOP", {{0, 0x3B}}},
        SequenceCase{"F2", "\x1bOQ", {{0, 0x3C}}}, SequenceCase{"F3", "\x1bOR", {{0, 0x3D}}},
        SequenceCase{"F4", "\x1bOS", {{0, 0x3E}}}, SequenceCase{"F5", "\x1b[15~", {{0, 0x3F}}},
        SequenceCase{"F6", "\x1b[17~", {{0, 0x40}}}, SequenceCase{"F9", "\x1b[20~", {{0, 0x43}}},
        SequenceCase{"F10", "\x1b[21~", {{0, 0x44}}}, SequenceCase{"F11", "\x1b[23~", {{0, 0x85}}},
        SequenceCase{"F12", "\x1b[24~", {{0, 0x86}}},
        SequenceCase{"CtrlLeft", "\x1b[1;5D", {{X, 0x73}}},
        SequenceCase{"CtrlRight", "\x1b[1;5C", {{X, 0x74}}},
        SequenceCase{"CtrlHome", "\x1b[1;5H", {{X, 0x77}}},
        SequenceCase{"CtrlEnd", "\x1b[1;5F", {{X, 0x75}}},
        SequenceCase{"CtrlPgUp", "\x1b[5;5~", {{X, 0x84}}},
        SequenceCase{"CtrlPgDn", "\x1b[6;5~", {{X, 0x76}}},
        SequenceCase{"CtrlUp", "\x1b[1;5A", {{X, 0x8D}}},
        SequenceCase{"CtrlDown", "\x1b[1;5B", {{X, 0x91}}},
        SequenceCase{"CtrlIns", "\x1b[2;5~", {{X, 0x92}}},
        SequenceCase{"CtrlDel", "\x1b[3;5~", {{X, 0x93}}},
        SequenceCase{"AltUp", "\x1b[1;3A", {{0, 0x98}}},
        SequenceCase{"AltDown", "\x1b[1;3B", {{0, 0xA0}}},
        SequenceCase{"AltRight", "\x1b[1;3C", {{0, 0x9D}}},
        SequenceCase{"AltLeft", "\x1b[1;3D", {{0, 0x9B}}},
        SequenceCase{"AltHome", "\x1b[1;3H", {{0, 0x97}}},
        SequenceCase{"AltEnd", "\x1b[1;3F", {{0, 0x9F}}},
        SequenceCase{"AltPgUp", "\x1b[5;3~", {{0, 0x99}}},
        SequenceCase{"AltPgDn", "\x1b[6;3~", {{0, 0xA1}}},
        SequenceCase{"AltIns", "\x1b[2;3~", {{0, 0xA2}}},
        SequenceCase{"AltDel", "\x1b[3;3~", {{0, 0xA3}}},
        SequenceCase{"ShiftTab", "\x1b[Z", {{0, 0x0F}}},
        SequenceCase{"ShiftF1", "\x1b[1;2P", {{0, 0x54}}},
        SequenceCase{"CtrlF1", "\x1b[1;5P", {{0, 0x5E}}},
        SequenceCase{"AltF1", "\x1b[1;3P", {{0, 0x68}}},
        SequenceCase{"CtrlF3", "\x1b[1;5R", {{0, 0x60}}},
        SequenceCase{"Ss3ShiftF1", "\x1bO2P", {{0, 0x54}}},
        SequenceCase{"ShiftF10", "\x1b[21;2~", {{0, 0x5D}}},
        SequenceCase{"CtrlF10", "\x1b[21;5~", {{0, 0x67}}},
        SequenceCase{"AltF10", "\x1b[21;3~", {{0, 0x71}}},
        SequenceCase{"ShiftF11", "\x1b[23;2~", {{0, 0x87}}},
        SequenceCase{"ShiftF12", "\x1b[24;2~", {{0, 0x88}}},
        SequenceCase{"CtrlF11", "\x1b[23;5~", {{0, 0x89}}},
        SequenceCase{"CtrlF12", "\x1b[24;5~", {{0, 0x8A}}},
        SequenceCase{"AltF11", "\x1b[23;3~", {{0, 0x8B}}},
        SequenceCase{"AltF12", "\x1b[24;3~", {{0, 0x8C}}},
        SequenceCase{"ModifyOtherKeysCtrlC", "\x1b[27;5;99~", {{3, 0x2E}}},
        SequenceCase{"ModifyOtherKeysAltA", "\x1b[27;3;97~", {{0, 0x1E}}},
        SequenceCase{"KeypadEnter", "\x1bOM", {{13, 0x1C}}},
        SequenceCase{"KeypadZero", "\x1bOp", {{'0', 0x0B}}},
        SequenceCase{"KeypadPlus", "\x1bOk", {{'+', 0x0D}}}),
    CaseName);

// Every modifier parameter on a cursor key and on a function key: Alt wins
// over Ctrl, Ctrl over Shift, and Shift alone leaves a cursor key plain.
INSTANTIATE_TEST_SUITE_P(Modifiers, KeySequence,
                         testing::Values(SequenceCase{"LeftShift", "\x1b[1;2D", {{X, 0x4B}}},
                                         SequenceCase{"LeftAlt", "\x1b[1;3D", {{0, 0x9B}}},
                                         SequenceCase{"LeftShiftAlt", "\x1b[1;4D", {{0, 0x9B}}},
                                         SequenceCase{"LeftCtrl", "\x1b[1;5D", {{X, 0x73}}},
                                         SequenceCase{"LeftCtrlShift", "\x1b[1;6D", {{X, 0x73}}},
                                         SequenceCase{"LeftCtrlAlt", "\x1b[1;7D", {{0, 0x9B}}},
                                         SequenceCase{"LeftAll", "\x1b[1;8D", {{0, 0x9B}}},
                                         SequenceCase{"F5Shift", "\x1b[15;2~", {{0, 0x58}}},
                                         SequenceCase{"F5Alt", "\x1b[15;3~", {{0, 0x6C}}},
                                         SequenceCase{"F5ShiftAlt", "\x1b[15;4~", {{0, 0x6C}}},
                                         SequenceCase{"F5Ctrl", "\x1b[15;5~", {{0, 0x62}}},
                                         SequenceCase{"F5CtrlShift", "\x1b[15;6~", {{0, 0x62}}},
                                         SequenceCase{"F5CtrlAlt", "\x1b[15;7~", {{0, 0x6C}}},
                                         SequenceCase{"F5All", "\x1b[15;8~", {{0, 0x6C}}}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(Vt220LinuxScreenTmux, KeySequence,
                         testing::Values(SequenceCase{"Home", "\x1b[1~", {{X, 0x47}}},
                                         SequenceCase{"End", "\x1b[4~", {{X, 0x4F}}},
                                         SequenceCase{"F1Tilde", "\x1b[11~", {{0, 0x3B}}},
                                         SequenceCase{"F4Tilde", "\x1b[14~", {{0, 0x3E}}},
                                         SequenceCase{"LinuxF1", "\x1b[[A", {{0, 0x3B}}},
                                         SequenceCase{"LinuxF5", "\x1b[[E", {{0, 0x3F}}},
                                         SequenceCase{
                                             "LinuxUnknownBracketKey", "\x1b[[Zx", {{'x', 0x2D}}},
                                         SequenceCase{"LinuxShiftedF", "\x1b[25~", {{0, 0x56}}},
                                         SequenceCase{"TmuxCtrlHome", "\x1b[1;5H", {{X, 0x77}}},
                                         SequenceCase{"TmuxCsiUAltA", "\x1b[97;3u", {{0, 0x1E}}}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(Rxvt, KeySequence,
                         testing::Values(SequenceCase{"Home", "\x1b[7~", {{X, 0x47}}},
                                         SequenceCase{"End", "\x1b[8~", {{X, 0x4F}}},
                                         SequenceCase{"ShiftUp", "\x1b[a", {{X, 0x48}}},
                                         SequenceCase{"ShiftLeft", "\x1b[d", {{X, 0x4B}}},
                                         SequenceCase{"CtrlUp", "\x1bOa", {{X, 0x8D}}},
                                         SequenceCase{"CtrlDown", "\x1bOb", {{X, 0x91}}},
                                         SequenceCase{"CtrlRight", "\x1bOc", {{X, 0x74}}},
                                         SequenceCase{"CtrlLeft", "\x1bOd", {{X, 0x73}}},
                                         SequenceCase{"CtrlHome", "\x1b[7^", {{X, 0x77}}},
                                         SequenceCase{"CtrlEnd", "\x1b[8^", {{X, 0x75}}},
                                         SequenceCase{"CtrlPgUp", "\x1b[5^", {{X, 0x84}}},
                                         SequenceCase{"CtrlPgDn", "\x1b[6^", {{X, 0x76}}},
                                         SequenceCase{"CtrlIns", "\x1b[2^", {{X, 0x92}}},
                                         SequenceCase{"ShiftDel", "\x1b[3$", {{X, 0x53}}},
                                         SequenceCase{"CtrlF1", "\x1b[11^", {{0, 0x5E}}},
                                         SequenceCase{"ShiftF11", "\x1b[23$", {{0, 0x87}}},
                                         SequenceCase{"CtrlF12", "\x1b[24^", {{0, 0x8A}}},
                                         SequenceCase{"CtrlShiftF11", "\x1b[23@", {{0, 0x89}}},
                                         SequenceCase{"AltUp", "\x1b\x1b[A", {{0, 0x98}}},
                                         SequenceCase{"AltLeftSs3", "\x1b\x1bOD", {{0, 0x9B}}}),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(
    Enhanced, KeySequence,
    testing::Values(SequenceCase{"Esc", "\x1b[27u", {{27, 0x01}}, true, true},
                    SequenceCase{"CtrlC", "\x1b[99;5u", {{3, 0x2E}}, true, true},
                    SequenceCase{"CtrlA", "\x1b[97;5u", {{1, 0x1E}}, true, true},
                    SequenceCase{"CtrlZ", "\x1b[122;5u", {{26, 0x2C}}, true, true},
                    SequenceCase{"CtrlH", "\x1b[104;5u", {{8, 0x23}}, true, true},
                    SequenceCase{"CtrlTwo", "\x1b[50;5u", {{0, 0x03}}, true, true},
                    SequenceCase{"Enter", "\x1b[13u", {{13, 0x1C}}, true, true},
                    SequenceCase{"Tab", "\x1b[9u", {{9, 0x0F}}, true, true},
                    SequenceCase{"ShiftTab", "\x1b[9;2u", {{0, 0x0F}}, true, true},
                    SequenceCase{"Backspace", "\x1b[127u", {{8, 0x0E}}, true, true},
                    SequenceCase{"AltA", "\x1b[97;3u", {{0, 0x1E}}, true, true},
                    SequenceCase{"AltShiftA", "\x1b[97;4u", {{0, 0x1E}}, true, true},
                    SequenceCase{"Alt1", "\x1b[49;3u", {{0, 0x78}}, true, true},
                    SequenceCase{"Alt0", "\x1b[48;3u", {{0, 0x81}}, true, true},
                    SequenceCase{"AltMinus", "\x1b[45;3u", {{0, 0x82}}, true, true},
                    SequenceCase{"AltEquals", "\x1b[61;3u", {{0, 0x83}}, true, true},
                    SequenceCase{"PressEvent", "\x1b[97;5:1u", {{1, 0x1E}}, true, true},
                    SequenceCase{"ReleaseIgnored", "\x1b[97;5:3ux", {{'x', 0x2D}}, true, true},
                    SequenceCase{"LockModifiersIgnored", "\x1b[99;133u", {{3, 0x2E}}, true, true},
                    SequenceCase{"UnicodeText", "\x1b[233u", {{0x82, 0}}, true, true},
                    SequenceCase{"F1", "\x1b[P", {{0, 0x3B}}, true, true},
                    SequenceCase{"CtrlF1", "\x1b[1;5P", {{0, 0x5E}}, true, true},
                    SequenceCase{"F3", "\x1b[13~", {{0, 0x3D}}, true, true},
                    SequenceCase{"CtrlLeft", "\x1b[1;5D", {{X, 0x73}}, true, true},
                    SequenceCase{"KeypadLeft", "\x1b[57417u", {{X, 0x4B}}, true, true},
                    SequenceCase{"KeypadCtrlEnd", "\x1b[57424;5u", {{X, 0x75}}, true, true},
                    SequenceCase{"KeypadEnter", "\x1b[57414u", {{13, 0x1C}}, true, true},
                    SequenceCase{"KeypadSeven", "\x1b[57406u", {{'7', 0x08}}, true, true}),
    CaseName);

// ESC followed by a key that is no sequence introducer: Alt with that key.
INSTANTIATE_TEST_SUITE_P(
    AltPrefix, KeySequence,
    testing::Values(SequenceCase{"A",
                                 "\x1b"
                                 "a",
                                 {{0, 0x1E}}},
                    SequenceCase{"ShiftedZ", "\x1bZ", {{0, 0x2C}}},
                    SequenceCase{"M", "\x1bm", {{0, 0x32}}},
                    SequenceCase{"One",
                                 "\x1b"
                                 "1",
                                 {{0, 0x78}}},
                    SequenceCase{"Zero",
                                 "\x1b"
                                 "0",
                                 {{0, 0x81}}},
                    SequenceCase{"Minus", "\x1b-", {{0, 0x82}}},
                    SequenceCase{"Equals", "\x1b=", {{0, 0x83}}},
                    SequenceCase{"Backspace", "\x1b\x7f", {{0, 0x0E}}},
                    SequenceCase{"EscEscLetter", "\x1b\x1bq", {{27, 0x01}, {0, 0x10}}},
                    SequenceCase{"EscThenText", "\x1b\xc3\xa9", {{27, 0x01}, {0x82, 0}}},
                    SequenceCase{"TwoInARow", "\x1bx\x1by", {{0, 0x2D}, {0, 0x15}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    PlainBytes, KeySequence,
    testing::Values(
        SequenceCase{"Lower", "a", {{'a', 0x1E}}}, SequenceCase{"Upper", "Q", {{'Q', 0x10}}},
        SequenceCase{"Digit", "1", {{'1', 0x02}}}, SequenceCase{"Blank", " ", {{' ', 0x39}}},
        SequenceCase{"Tilde", "~", {{'~', 0x29}}},
        SequenceCase{"Text", "&H7F", {{'&', 0x08}, {'H', 0x23}, {'7', 0x08}, {'F', 0x21}}},
        SequenceCase{"Enter", "\r", {{13, 0x1C}}}, SequenceCase{"Tab", "\t", {{9, 0x0F}}},
        SequenceCase{"Delete127", "\x7f", {{8, 0x0E}}},
        SequenceCase{"Backspace8", "\b", {{8, 0x0E}}}, SequenceCase{"CtrlA", "\x01", {{1, 0x1E}}},
        SequenceCase{"CtrlC", "\x03", {{3, 0x2E}}}, SequenceCase{"CtrlJ", "\n", {{10, 0x24}}},
        SequenceCase{"CtrlZ", "\x1a", {{26, 0x2C}}},
        SequenceCase{"CtrlBackslash", "\x1c", {{28, 0x2B}}},
        SequenceCase{"CtrlMinus", "\x1f", {{31, 0x0C}}},
        SequenceCase{"CtrlT", "\x14", {{20, 0x14}}}, SequenceCase{"CtrlSix", "\x1e", {{30, 0x07}}},
        SequenceCase{"Punctuation",
                     "!/`|=",
                     {{'!', 0x02}, {'/', 0x35}, {'`', 0x29}, {'|', 0x2B}, {'=', 0x0D}}},
        SequenceCase{"Nul", std::string(1, '\0'), {{0, 0x03}}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Utf8, KeySequence,
    testing::Values(
        SequenceCase{"EAcute", "\xc3\xa9", {{0x82, 0}}},
        SequenceCase{"UUmlaut", "\xc3\xbc", {{0x81, 0}}},
        SequenceCase{"Pound", "\xc2\xa3", {{0x9C, 0}}},
        SequenceCase{"LightShade", "\xe2\x96\x91", {{0xB0, 0}}},
        SequenceCase{"Alpha", "\xce\xb1", {{0xE0, 0}}},
        SequenceCase{"NoBreakSpace", "\xc2\xa0", {{0xFF, 0}}},
        SequenceCase{"EuroDropped",
                     "a\xe2\x82\xac"
                     "b",
                     {{'a', 0x1E}, {'b', 0x30}}},
        SequenceCase{"EmojiDropped",
                     "\xf0\x9f\x98\x80"
                     "b",
                     {{'b', 0x30}}},
        SequenceCase{"StrayContinuation", "\x80x", {{'x', 0x2D}}},
        SequenceCase{"InvalidLead", "\xffx", {{'x', 0x2D}}},
        SequenceCase{"CutShort", "\xc3x", {{'x', 0x2D}}},
        SequenceCase{"CutShortByEsc", "\xe2\x96\x1b[A", {{X, 0x48}}},
        SequenceCase{"OverlongForm", "\xe0\x83\x87x", {{'x', 0x2D}}},
        SequenceCase{"IncompleteAtEnd", "x\xe2\x96", {{'x', 0x2D}}},
        SequenceCase{"Latin1ByteDropped", "\xe9x", {{'x', 0x2D}}},
        SequenceCase{"NotUtf8HighBytes", "\xe9\x82\xff", {{0xE9, 0}, {0x82, 0}, {0xFF, 0}}, false}),
    CaseName);

// Sequences that are no keys go whole, and the key after them is intact.
INSTANTIATE_TEST_SUITE_P(
    Ignored, KeySequence,
    testing::Values(SequenceCase{"UnknownTilde", "\x1b[99;99~x", {{'x', 0x2D}}},
                    SequenceCase{"UnknownFinal", "\x1b[5Jx", {{'x', 0x2D}}},
                    SequenceCase{"UnknownSs3", "\x1bOzx", {{'x', 0x2D}}},
                    SequenceCase{"CursorReport", "\x1b[24;80Rx", {{'x', 0x2D}}},
                    SequenceCase{"DeviceAttributes", "\x1b[?62;22cx", {{'x', 0x2D}}},
                    SequenceCase{"EnhancementReply", "\x1b[?1ux", {{'x', 0x2D}}, true, true},
                    SequenceCase{"Intermediate", "\x1b[1 qx", {{'x', 0x2D}}},
                    SequenceCase{"TooManyParameters", "\x1b[1;5;2Dx", {{'x', 0x2D}}},
                    SequenceCase{"CutByControl", "\x1b[1;5\r", {{13, 0x1C}}},
                    SequenceCase{"CutByEsc", "\x1b[1;\x1b[B", {{X, 0x50}}},
                    SequenceCase{"OverLong", "\x1b[" + std::string(60, '1') + "~x", {{'x', 0x2D}}},
                    SequenceCase{"OverLongParameters",
                                 "\x1b[" + std::string(40, ';') + "1;5Dx",
                                 {{'x', 0x2D}}}),
    CaseName);

TEST(KeyDecoderEsc, LoneEscWaitsForTheTimeout) {
  for (const bool enhanced : {false, true}) {
    KeyDecoder decoder;
    decoder.SetEnhanced(enhanced);
    Feed(decoder, "\x1b");
    EXPECT_TRUE(decoder.Pending());
    EXPECT_FALSE(decoder.Next());
    decoder.Timeout();
    EXPECT_FALSE(decoder.Pending());
    const auto key = decoder.Next();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->chChar, 27);
    EXPECT_EQ(key->chScan, 0x01);
    EXPECT_FALSE(decoder.Next());
  }
}

TEST(KeyDecoderEsc, EnhancedEscNeedsNoWait) {
  KeyDecoder decoder;
  decoder.SetEnhanced(true);
  Feed(decoder, "\x1b[27u");
  EXPECT_FALSE(decoder.Pending());
  const auto key = decoder.Next();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->chChar, 27);
}

// What the wait turns held bytes into, and that the bytes after it decode
// afresh.
TEST(KeyDecoderEsc, TimeoutEndsWhatIsHeld) {
  struct Case {
    std::string before;  // fed, then the wait runs out
    std::string after;   // fed afterwards
    std::vector<Typed> keys;
  };
  const std::vector<Case> cases = {
      {"\x1b", "[A", {{27, 0x01}, {'[', 0x1A}, {'A', 0x1E}}},
      {"\x1b\x1b", "", {{27, 0x01}, {27, 0x01}}},
      {"\x1bO", "", {{0, 0x18}}},  // Alt+O
      {"\x1b[", "", {{0, 0x1A}}},  // Alt+[
      {"\x1b[1;5", "x", {{'x', 0x2D}}},
      {"\x1bO5", "x", {{'x', 0x2D}}},
      {"\x1b[[", "A", {{'A', 0x1E}}},
      {"\xe2\x96", "\x91", {}},
      {"\x1b[" + std::string(40, '1'), "2~x", {{'2', 0x03}, {'~', 0x29}, {'x', 0x2D}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    KeyDecoder decoder;
    std::vector<Typed> keys;
    Feed(decoder, c.before);
    Drain(decoder, keys);
    EXPECT_TRUE(decoder.Pending());
    decoder.Timeout();
    EXPECT_FALSE(decoder.Pending());
    Feed(decoder, c.after);
    Drain(decoder, keys);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(keys, c.keys);
  }
}

TEST(KeyDecoderSplit, PendingUntilTheFinalByte) {
  const std::vector<std::string> sequences = {"\x1b[1;5D",    "\x1bOP",       "\x1b[24;2~",
                                              "\x1b[[A",      "\x1b\x1b[A",   "\x1b[99;5u",
                                              "\xe2\x96\x91", "\x1b[27;5;99~"};
  for (const std::string& bytes : sequences) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    KeyDecoder decoder;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      Feed(decoder, bytes.substr(i, 1));
      EXPECT_TRUE(decoder.Pending());
      EXPECT_FALSE(decoder.Next());
    }
    Feed(decoder, bytes.substr(bytes.size() - 1));
    EXPECT_FALSE(decoder.Pending());
    EXPECT_TRUE(decoder.Next());
    EXPECT_FALSE(decoder.Next());
  }
}

// Random byte streams rich in sequence bytes: the pieces they arrive in do not
// change the keys, and no key is the break key (chChar 0 with chScan 0).
TEST(KeyDecoderSplit, PiecesDoNotChangeTheKeys) {
  static const std::string kAlphabet =
      "\x1b\x1b\x1b[[O;;0123456789~^$@uABCDHPRSZadjxq\r\x7f\x80\xc3\xa9\xe2\xff";
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  for (const bool utf8 : {true, false}) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += kAlphabet[pick(random)];
    const std::vector<Typed> whole = Decode(bytes, 0, utf8);
    for (const Typed& key : whole) EXPECT_FALSE(key.ch == 0 && key.scan == 0);
    for (const std::size_t piece : {1u, 2u, 3u, 7u, 31u}) {
      EXPECT_EQ(Decode(bytes, piece, utf8), whole) << "pieces of " << piece;
    }
  }
}

// The answers to the keyboard set-up's questions are noted and dropped; keys
// typed around them stay keys.
TEST(KeyDecoderAnswers, AnswersAreNotedAndTypedKeysKept) {
  struct Case {
    std::string bytes;
    std::vector<Typed> keys;
    bool deviceAttributes, enhancement;
  };
  const std::vector<Case> cases = {
      {"a\x1b[?0u"
       "b\x1b[?62;22c",
       {{'a', 0x1E}, {'b', 0x30}},
       true,
       true},
      {"\x1b[?1;2c", {}, true, false},
      {"\x1b[?15u", {}, false, true},
      {"\x1b[>1;10;0cx", {{'x', 0x2D}}, false, false},  // secondary attributes
      {"\x1b[62cx", {{'x', 0x2D}}, false, false},       // no private marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (const std::size_t piece : {c.bytes.size(), std::size_t{1}}) {
      KeyDecoder decoder;
      std::vector<Typed> keys;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        Feed(decoder, c.bytes.substr(at, piece));
      }
      Drain(decoder, keys);
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(decoder.Answers().deviceAttributes, c.deviceAttributes);
      EXPECT_EQ(decoder.Answers().enhancement, c.enhancement);
      decoder.ForgetAnswers();
      EXPECT_FALSE(decoder.Answers().deviceAttributes || decoder.Answers().enhancement);
    }
  }
}

TEST(KeyDecoderCp437, UpperHalfRoundTrip) {
  EXPECT_EQ(Cp437FromTyped(0x00C7), 0x80);
  EXPECT_EQ(Cp437FromTyped(0x00A0), 0xFF);
  EXPECT_EQ(Cp437FromTyped(0x2593), 0xB2);
  EXPECT_EQ(Cp437FromTyped(0x221A), 0xFB);
  EXPECT_FALSE(Cp437FromTyped(0x20AC));  // euro sign
  EXPECT_FALSE(Cp437FromTyped(0x263A));  // the glyph of 1 is no typed character
  EXPECT_FALSE(Cp437FromTyped('A'));
}

}  // namespace
}  // namespace valscope
