/*
 * Checks that KeyDecoder turns the bytes a terminal sends into key records of a character and a
 * scan code. Most cases are rows of a table: Decode feeds a row's bytes to a fresh decoder, drains
 * the finished keys after each piece, and ends the wait if bytes are still held. The tests after
 * the tables drive the decoder step by step, because they look at its state between calls: whether
 * bytes are pending, which answers from the terminal were noted, and whether a cursor report is
 * still owed. Bytes held in the decoder carry over from one Feed to the next, so each case needs
 * its own decoder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/Cp437.h"
#include "platform/terminal/KeyDecoder.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "tests/support/TypedBytes.h"

namespace valscope {
namespace {

// A key cut down to the two values the cases compare; the record's status is checked in Drain
// instead. The members are plain unsigned integers, so a stream prints them as numbers and not as
// characters.
struct Typed {
  unsigned ch;
  unsigned scan;
  // EXPECT_EQ on whole vectors of keys needs this, so that a missing, extra or reordered key fails
  // as well as a wrong one.
  bool operator==(const Typed&) const = default;
};

// GoogleTest picks this up when it prints a vector that did not match. The Esc key, character 27
// with scan code 1, prints as {1b,1}. The stream goes back to decimal at the end, or later numbers
// in the same message would come out in hexadecimal.
std::ostream& operator<<(std::ostream& out, const Typed& key) {
  return out << "{" << std::hex << key.ch << "," << key.scan << std::dec << "}";
}

// Takes keys until Next has none left and appends them to the vector without clearing it, so a
// caller can drain after each Feed and still compare the whole run of keys in order at the end.
void Drain(KeyDecoder& decoder, std::vector<Typed>& keys) {
  while (const auto key = decoder.Next()) {
    EXPECT_EQ(key->fbStatus, KEY_STATUS_FINAL);
    keys.push_back({key->chChar, key->chScan});
  }
}

// The bytes travel as a std::string, whose length is kept apart from its content, so a NUL can be
// fed like any other byte. A string literal passed here ends at its first NUL, though, so such a
// case must build its string with an explicit length.
void Feed(KeyDecoder& decoder, const std::string& bytes) {
  decoder.Feed(test::TypedBytes(bytes));
}

// Feeds the bytes in pieces of the given size (0: all at once), then lets the
// wait run out if the decoder still holds bytes.
std::vector<Typed> Decode(const std::string& bytes, std::size_t piece, bool utf8 = true) {
  // One decoder serves all the pieces of a case. What it holds after one piece is completed by the
  // next, which is just what a split sequence needs.
  KeyDecoder decoder(utf8);
  std::vector<Typed> keys;
  // Piece 0 becomes the full length, so the loop runs once. With no bytes at all the step would be
  // 0, but the loop condition is false from the start, so it does not spin.
  const std::size_t step = piece == 0 ? bytes.size() : piece;
  // The last piece may be shorter, as substr stops at the end of the string: seven bytes in pieces
  // of three go in as 3, 3 and 1.
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    Feed(decoder, bytes.substr(at, step));
    Drain(decoder, keys);
  }
  // The wait is ended only after the last piece, never between pieces, or a sequence cut in the
  // middle would be broken up. Timeout can itself produce keys, hence the second Drain. In the
  // IncompleteAtEnd case it produces none: the held E2 96 is dropped and just the x before it
  // remains.
  if (decoder.Pending()) {
    decoder.Timeout();
    Drain(decoder, keys);
  }
  // Whatever the input was, the decoder must not hold bytes once the wait has run out, or they
  // would run into the next key typed.
  EXPECT_FALSE(decoder.Pending());
  return keys;
}

constexpr unsigned X = KEY_CHAR_EXTENDED;  // chChar of the extended keys

// One row of the tables: the bytes that arrive and the exact keys they must give, where an empty
// list means that they give none. UTF-8 input is the default, so a row names the flag only to turn
// it off.
struct SequenceCase {
  const char* name;
  std::string bytes;
  std::vector<Typed> keys;
  bool utf8 = true;
};

// GoogleTest uses this to show a parameter. Without it the struct would be dumped as raw memory,
// which says nothing about the case.
void PrintTo(const SequenceCase& c, std::ostream* out) {
  *out << c.name;
}

// The name becomes the last part of the test's name, so it must be made of letters and digits and
// be unique within its table. The same name in two tables, such as Home, does not clash because
// each table has its own prefix.
std::string CaseName(const testing::TestParamInfo<SequenceCase>& info) {
  return info.param.name;
}

// The fixture has no state. It ties the tables to the two tests below, so each row added to a
// table runs twice, whole and byte by byte.
class KeySequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(KeySequence, AtOnce) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(Decode(c.bytes, 0, c.utf8), c.keys);
}

// Decode drains after each byte here, so a decoder that gives a key too early fails. For ESC [ 1 ;
// 5 D nothing may come out before the D, although ESC [ alone would be Alt+[ if the wait ran out
// there.
TEST_P(KeySequence, OneByteAtATime) {
  const SequenceCase& c = GetParam();
  EXPECT_EQ(Decode(c.bytes, 1, c.utf8), c.keys);
}

// A modifier parameter is one more than the sum of Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl and 3
// is Alt. It follows the key's number before a tilde, as in ESC [ 5 ; 5 ~, or a placeholder 1
// before a letter, as in ESC [ 1 ; 5 D. F1 to F10 are counted up from SCAN_F1, so F5 is SCAN_F1 +
// 4, while F11 and F12 have constants of their own. In ESC [ 27 ; 5 ; 99 ~ the modifier comes
// before the character: Ctrl with 99, the letter c, gives character 3.
INSTANTIATE_TEST_SUITE_P(
    Xterm, KeySequence,
    testing::Values(SequenceCase{"Up", "\x1b[A", {{X, SCAN_UP}}},
                    SequenceCase{"Down", "\x1b[B", {{X, SCAN_DOWN}}},
                    SequenceCase{"Right", "\x1b[C", {{X, SCAN_RIGHT}}},
                    SequenceCase{"Left", "\x1b[D", {{X, SCAN_LEFT}}},
                    SequenceCase{"Home", "\x1b[H", {{X, SCAN_HOME}}},
                    SequenceCase{"End", "\x1b[F", {{X, SCAN_END}}},
                    SequenceCase{"Ss3Up", "\x1bOA", {{X, SCAN_UP}}},
                    SequenceCase{"Ss3Left", "\x1bOD", {{X, SCAN_LEFT}}},
                    SequenceCase{"Ss3Home", "\x1bOH", {{X, SCAN_HOME}}},
                    SequenceCase{"Ss3End", "\x1bOF", {{X, SCAN_END}}},
                    SequenceCase{"Ins", "\x1b[2~", {{X, SCAN_INS}}},
                    SequenceCase{"Del", "\x1b[3~", {{X, SCAN_DEL}}},
                    SequenceCase{"PgUp", "\x1b[5~", {{X, SCAN_PGUP}}},
                    SequenceCase{"PgDn", "\x1b[6~", {{X, SCAN_PGDN}}},
                    SequenceCase{"F1", "\x1bOP", {{X, SCAN_F1}}},
                    SequenceCase{"F2", "\x1bOQ", {{X, SCAN_F1 + 1}}},
                    SequenceCase{"F3", "\x1bOR", {{X, SCAN_F1 + 2}}},
                    SequenceCase{"F4", "\x1bOS", {{X, SCAN_F1 + 3}}},
                    SequenceCase{"F5", "\x1b[15~", {{X, SCAN_F1 + 4}}},
                    SequenceCase{"F6", "\x1b[17~", {{X, SCAN_F1 + 5}}},
                    SequenceCase{"F9", "\x1b[20~", {{X, SCAN_F1 + 8}}},
                    SequenceCase{"F10", "\x1b[21~", {{X, SCAN_F10}}},
                    SequenceCase{"F11", "\x1b[23~", {{X, SCAN_F11}}},
                    SequenceCase{"F12", "\x1b[24~", {{X, SCAN_F12}}},
                    SequenceCase{"CtrlLeft", "\x1b[1;5D", {{X, SCAN_CTRL_LEFT}}},
                    SequenceCase{"CtrlRight", "\x1b[1;5C", {{X, SCAN_CTRL_RIGHT}}},
                    SequenceCase{"CtrlHome", "\x1b[1;5H", {{X, SCAN_CTRL_HOME}}},
                    SequenceCase{"CtrlEnd", "\x1b[1;5F", {{X, SCAN_CTRL_END}}},
                    SequenceCase{"CtrlPgUp", "\x1b[5;5~", {{X, SCAN_CTRL_PGUP}}},
                    SequenceCase{"CtrlPgDn", "\x1b[6;5~", {{X, SCAN_CTRL_PGDN}}},
                    SequenceCase{"CtrlUp", "\x1b[1;5A", {{X, SCAN_CTRL_UP}}},
                    SequenceCase{"CtrlDown", "\x1b[1;5B", {{X, SCAN_CTRL_DOWN}}},
                    SequenceCase{"CtrlIns", "\x1b[2;5~", {{X, SCAN_CTRL_INS}}},
                    SequenceCase{"CtrlDel", "\x1b[3;5~", {{X, SCAN_CTRL_DEL}}},
                    SequenceCase{"AltUp", "\x1b[1;3A", {{X, SCAN_ALT_UP}}},
                    SequenceCase{"AltDown", "\x1b[1;3B", {{X, SCAN_ALT_DOWN}}},
                    SequenceCase{"AltRight", "\x1b[1;3C", {{X, SCAN_ALT_RIGHT}}},
                    SequenceCase{"AltLeft", "\x1b[1;3D", {{X, SCAN_ALT_LEFT}}},
                    SequenceCase{"AltHome", "\x1b[1;3H", {{X, SCAN_ALT_HOME}}},
                    SequenceCase{"AltEnd", "\x1b[1;3F", {{X, SCAN_ALT_END}}},
                    SequenceCase{"AltPgUp", "\x1b[5;3~", {{X, SCAN_ALT_PGUP}}},
                    SequenceCase{"AltPgDn", "\x1b[6;3~", {{X, SCAN_ALT_PGDN}}},
                    SequenceCase{"AltIns", "\x1b[2;3~", {{X, SCAN_ALT_INS}}},
                    SequenceCase{"AltDel", "\x1b[3;3~", {{X, SCAN_ALT_DEL}}},
                    SequenceCase{"ShiftTab", "\x1b[Z", {{X, SCAN_TAB}}},
                    SequenceCase{"ShiftF1", "\x1b[1;2P", {{X, SCAN_SHIFT_F1}}},
                    SequenceCase{"CtrlF1", "\x1b[1;5P", {{X, SCAN_CTRL_F1}}},
                    SequenceCase{"AltF1", "\x1b[1;3P", {{X, SCAN_ALT_F1}}},
                    SequenceCase{"CtrlF3", "\x1b[1;5R", {{X, SCAN_CTRL_F1 + 2}}},
                    SequenceCase{"Ss3ShiftF1", "\x1bO2P", {{X, SCAN_SHIFT_F1}}},
                    SequenceCase{"ShiftF10", "\x1b[21;2~", {{X, SCAN_SHIFT_F1 + 9}}},
                    SequenceCase{"CtrlF10", "\x1b[21;5~", {{X, SCAN_CTRL_F1 + 9}}},
                    SequenceCase{"AltF10", "\x1b[21;3~", {{X, SCAN_ALT_F10}}},
                    SequenceCase{"ShiftF11", "\x1b[23;2~", {{X, SCAN_SHIFT_F11}}},
                    SequenceCase{"ShiftF12", "\x1b[24;2~", {{X, SCAN_SHIFT_F12}}},
                    SequenceCase{"CtrlF11", "\x1b[23;5~", {{X, SCAN_CTRL_F11}}},
                    SequenceCase{"CtrlF12", "\x1b[24;5~", {{X, SCAN_CTRL_F12}}},
                    SequenceCase{"AltF11", "\x1b[23;3~", {{X, SCAN_ALT_F11}}},
                    SequenceCase{"AltF12", "\x1b[24;3~", {{X, SCAN_ALT_F12}}},
                    SequenceCase{"ModifyOtherKeysCtrlC", "\x1b[27;5;99~", {{3, SCAN_C}}},
                    SequenceCase{"ModifyOtherKeysAltA", "\x1b[27;3;97~", {{X, SCAN_A}}}),
    CaseName);

// Every modifier parameter on a cursor key and on a function key: Alt wins
// over Ctrl, Ctrl over Shift, and Shift alone leaves a cursor key plain.
INSTANTIATE_TEST_SUITE_P(
    Modifiers, KeySequence,
    testing::Values(SequenceCase{"LeftShift", "\x1b[1;2D", {{X, SCAN_LEFT}}},
                    SequenceCase{"LeftAlt", "\x1b[1;3D", {{X, SCAN_ALT_LEFT}}},
                    SequenceCase{"LeftShiftAlt", "\x1b[1;4D", {{X, SCAN_ALT_LEFT}}},
                    SequenceCase{"LeftCtrl", "\x1b[1;5D", {{X, SCAN_CTRL_LEFT}}},
                    SequenceCase{"LeftCtrlShift", "\x1b[1;6D", {{X, SCAN_CTRL_LEFT}}},
                    SequenceCase{"LeftCtrlAlt", "\x1b[1;7D", {{X, SCAN_ALT_LEFT}}},
                    SequenceCase{"LeftAll", "\x1b[1;8D", {{X, SCAN_ALT_LEFT}}},
                    SequenceCase{"F5Shift", "\x1b[15;2~", {{X, SCAN_SHIFT_F1 + 4}}},
                    SequenceCase{"F5Alt", "\x1b[15;3~", {{X, SCAN_ALT_F1 + 4}}},
                    SequenceCase{"F5ShiftAlt", "\x1b[15;4~", {{X, SCAN_ALT_F1 + 4}}},
                    SequenceCase{"F5Ctrl", "\x1b[15;5~", {{X, SCAN_CTRL_F1 + 4}}},
                    SequenceCase{"F5CtrlShift", "\x1b[15;6~", {{X, SCAN_CTRL_F1 + 4}}},
                    SequenceCase{"F5CtrlAlt", "\x1b[15;7~", {{X, SCAN_ALT_F1 + 4}}},
                    SequenceCase{"F5All", "\x1b[15;8~", {{X, SCAN_ALT_F1 + 4}}}),
    CaseName);

// Other spellings of the same keys: Home and End by number, and the Linux console's F1 to F5 as
// ESC [ [ with a letter from A to E. That form has one more byte after what looks like a final
// byte, so an unknown letter there must go with the rest: ESC [ [ Z x gives just the x. The number
// 25 stands for a function key with Shift already in it, the third one here.
INSTANTIATE_TEST_SUITE_P(
    Vt220LinuxScreenTmux, KeySequence,
    testing::Values(SequenceCase{"Home", "\x1b[1~", {{X, SCAN_HOME}}},
                    SequenceCase{"End", "\x1b[4~", {{X, SCAN_END}}},
                    SequenceCase{"F1Tilde", "\x1b[11~", {{X, SCAN_F1}}},
                    SequenceCase{"F4Tilde", "\x1b[14~", {{X, SCAN_F1 + 3}}},
                    SequenceCase{"LinuxF1", "\x1b[[A", {{X, SCAN_F1}}},
                    SequenceCase{"LinuxF5", "\x1b[[E", {{X, SCAN_F1 + 4}}},
                    SequenceCase{"LinuxUnknownBracketKey", "\x1b[[Zx", {{'x', SCAN_X}}},
                    SequenceCase{"LinuxShiftedF", "\x1b[25~", {{X, SCAN_SHIFT_F1 + 2}}},
                    SequenceCase{"TmuxCtrlHome", "\x1b[1;5H", {{X, SCAN_CTRL_HOME}}},
                    SequenceCase{"TmuxCsiUAltA", "\x1b[97;3u", {{X, SCAN_A}}}),
    CaseName);

// In this family the last byte carries the modifier: ^ is Ctrl, $ is Shift and @ is both, where
// Ctrl wins. With lower-case letters the introducer decides instead: ESC [ a is Up with Shift,
// which stays plain Up, and ESC O a is Up with Ctrl. A second ESC in front of a whole sequence
// means Alt, so ESC ESC [ A must not come out as Esc and then Up.
INSTANTIATE_TEST_SUITE_P(
    Rxvt, KeySequence,
    testing::Values(SequenceCase{"Home", "\x1b[7~", {{X, SCAN_HOME}}},
                    SequenceCase{"End", "\x1b[8~", {{X, SCAN_END}}},
                    SequenceCase{"ShiftUp", "\x1b[a", {{X, SCAN_UP}}},
                    SequenceCase{"ShiftLeft", "\x1b[d", {{X, SCAN_LEFT}}},
                    SequenceCase{"CtrlUp", "\x1bOa", {{X, SCAN_CTRL_UP}}},
                    SequenceCase{"CtrlDown", "\x1bOb", {{X, SCAN_CTRL_DOWN}}},
                    SequenceCase{"CtrlRight", "\x1bOc", {{X, SCAN_CTRL_RIGHT}}},
                    SequenceCase{"CtrlLeft", "\x1bOd", {{X, SCAN_CTRL_LEFT}}},
                    SequenceCase{"CtrlHome", "\x1b[7^", {{X, SCAN_CTRL_HOME}}},
                    SequenceCase{"CtrlEnd", "\x1b[8^", {{X, SCAN_CTRL_END}}},
                    SequenceCase{"CtrlPgUp", "\x1b[5^", {{X, SCAN_CTRL_PGUP}}},
                    SequenceCase{"CtrlPgDn", "\x1b[6^", {{X, SCAN_CTRL_PGDN}}},
                    SequenceCase{"CtrlIns", "\x1b[2^", {{X, SCAN_CTRL_INS}}},
                    SequenceCase{"ShiftDel", "\x1b[3$", {{X, SCAN_DEL}}},
                    SequenceCase{"CtrlF1", "\x1b[11^", {{X, SCAN_CTRL_F1}}},
                    SequenceCase{"ShiftF11", "\x1b[23$", {{X, SCAN_SHIFT_F11}}},
                    SequenceCase{"CtrlF12", "\x1b[24^", {{X, SCAN_CTRL_F12}}},
                    SequenceCase{"CtrlShiftF11", "\x1b[23@", {{X, SCAN_CTRL_F11}}},
                    SequenceCase{"AltUp", "\x1b\x1b[A", {{X, SCAN_ALT_UP}}},
                    SequenceCase{"AltLeftSs3", "\x1b\x1bOD", {{X, SCAN_ALT_LEFT}}}),
    CaseName);

// Here a key is its character code, then a modifier, then an event after a colon: 1 is a press and
// gives the key, 3 is a release and gives nothing. Lock keys add bits to the modifier that must be
// masked off: 133 less 1 is 132, which is 128 for a lock and 4 for Ctrl, so 99;133 is still
// Ctrl+C. Ctrl+H keeps the scan code of H here, whereas the plain byte 8 is read as Backspace.
// Ctrl+2 has character 0 but a real scan code.
INSTANTIATE_TEST_SUITE_P(
    Enhanced, KeySequence,
    testing::Values(SequenceCase{"Esc", "\x1b[27u", {{27, SCAN_ESC}}},
                    SequenceCase{"CtrlC", "\x1b[99;5u", {{3, SCAN_C}}},
                    SequenceCase{"CtrlA", "\x1b[97;5u", {{1, SCAN_A}}},
                    SequenceCase{"CtrlZ", "\x1b[122;5u", {{26, SCAN_Z}}},
                    SequenceCase{"CtrlH", "\x1b[104;5u", {{8, SCAN_H}}},
                    SequenceCase{"CtrlTwo", "\x1b[50;5u", {{0, SCAN_2}}},
                    SequenceCase{"Enter", "\x1b[13u", {{13, SCAN_ENTER}}},
                    SequenceCase{"Tab", "\x1b[9u", {{9, SCAN_TAB}}},
                    SequenceCase{"ShiftTab", "\x1b[9;2u", {{X, SCAN_TAB}}},
                    SequenceCase{"Backspace", "\x1b[127u", {{8, SCAN_BACKSPACE}}},
                    SequenceCase{"AltA", "\x1b[97;3u", {{X, SCAN_A}}},
                    SequenceCase{"AltShiftA", "\x1b[97;4u", {{X, SCAN_A}}},
                    SequenceCase{"Alt1", "\x1b[49;3u", {{X, SCAN_ALT_1}}},
                    SequenceCase{"Alt0", "\x1b[48;3u", {{X, SCAN_ALT_1 + 9}}},
                    SequenceCase{"AltMinus", "\x1b[45;3u", {{X, SCAN_ALT_1 + 10}}},
                    SequenceCase{"AltEquals", "\x1b[61;3u", {{X, SCAN_ALT_EQUALS}}},
                    SequenceCase{"PressEvent", "\x1b[97;5:1u", {{1, SCAN_A}}},
                    SequenceCase{"ReleaseIgnored", "\x1b[97;5:3ux", {{'x', SCAN_X}}},
                    SequenceCase{"LockModifiersIgnored", "\x1b[99;133u", {{3, SCAN_C}}},
                    SequenceCase{"UnicodeText", "\x1b[233u", {{0x82, SCAN_NONE}}},
                    SequenceCase{"F1", "\x1b[P", {{X, SCAN_F1}}},
                    SequenceCase{"CtrlF1", "\x1b[1;5P", {{X, SCAN_CTRL_F1}}},
                    SequenceCase{"F3", "\x1b[13~", {{X, SCAN_F1 + 2}}},
                    SequenceCase{"CtrlLeft", "\x1b[1;5D", {{X, SCAN_CTRL_LEFT}}}),
    CaseName);

// A key of the enhancement by its code: CSI code u, or CSI code ; modifier u.
std::string Enhanced(unsigned code, const std::string& modifier = "") {
  // With no modifier the semicolon is left out too, so both forms of the sequence are built: code
  // 97 gives ESC [ 97 u, and with modifier 3 it gives ESC [ 97 ; 3 u.
  return "\x1b[" + std::to_string(code) + (modifier.empty() ? "" : ";" + modifier) + "u";
}

// The keypad's keys of the enhancement: those that type a character as the
// key of that character, the others as the cursor and editing keys.
INSTANTIATE_TEST_SUITE_P(
    EnhancedKeypad, KeySequence,
    testing::Values(
        SequenceCase{"Keypad0", Enhanced(kKeypad0), {{'0', SCAN_0}}},
        SequenceCase{"Keypad1", Enhanced(kKeypad1), {{'1', SCAN_1}}},
        SequenceCase{"Keypad2", Enhanced(kKeypad2), {{'2', SCAN_2}}},
        SequenceCase{"Keypad3", Enhanced(kKeypad3), {{'3', SCAN_3}}},
        SequenceCase{"Keypad4", Enhanced(kKeypad4), {{'4', SCAN_4}}},
        SequenceCase{"Keypad5", Enhanced(kKeypad5), {{'5', SCAN_5}}},
        SequenceCase{"Keypad6", Enhanced(kKeypad6), {{'6', SCAN_6}}},
        SequenceCase{"KeypadSeven", Enhanced(kKeypad7), {{'7', SCAN_7}}},
        SequenceCase{"Keypad8", Enhanced(kKeypad8), {{'8', SCAN_8}}},
        SequenceCase{"Keypad9", Enhanced(kKeypad9), {{'9', SCAN_9}}},
        SequenceCase{"KeypadDecimal", Enhanced(kKeypadDecimal), {{'.', SCAN_PERIOD}}},
        SequenceCase{"KeypadDivide", Enhanced(kKeypadDivide), {{'/', SCAN_SLASH}}},
        SequenceCase{"KeypadMultiply", Enhanced(kKeypadMultiply), {{'*', SCAN_8}}},
        SequenceCase{"KeypadSubtract", Enhanced(kKeypadSubtract), {{'-', SCAN_MINUS}}},
        SequenceCase{"KeypadAdd", Enhanced(kKeypadAdd), {{'+', SCAN_EQUALS}}},
        SequenceCase{"KeypadEnter", Enhanced(kKeypadEnter), {{13, SCAN_ENTER}}},
        SequenceCase{"KeypadEqual", Enhanced(kKeypadEqual), {{'=', SCAN_EQUALS}}},
        SequenceCase{"KeypadSeparator", Enhanced(kKeypadSeparator), {{',', SCAN_COMMA}}},
        SequenceCase{"KeypadLeft", Enhanced(kKeypadLeft), {{X, SCAN_LEFT}}},
        SequenceCase{"KeypadRight", Enhanced(kKeypadRight), {{X, SCAN_RIGHT}}},
        SequenceCase{"KeypadUp", Enhanced(kKeypadUp), {{X, SCAN_UP}}},
        SequenceCase{"KeypadDown", Enhanced(kKeypadDown), {{X, SCAN_DOWN}}},
        SequenceCase{"KeypadPageUp", Enhanced(kKeypadPageUp), {{X, SCAN_PGUP}}},
        SequenceCase{"KeypadPageDown", Enhanced(kKeypadPageDown), {{X, SCAN_PGDN}}},
        SequenceCase{"KeypadHome", Enhanced(kKeypadHome), {{X, SCAN_HOME}}},
        SequenceCase{"KeypadEnd", Enhanced(kKeypadEnd), {{X, SCAN_END}}},
        SequenceCase{"KeypadInsert", Enhanced(kKeypadInsert), {{X, SCAN_INS}}},
        SequenceCase{"KeypadDelete", Enhanced(kKeypadDelete), {{X, SCAN_DEL}}},
        // With modifiers, as the keys they stand for.
        SequenceCase{"KeypadCtrlEnd", Enhanced(kKeypadEnd, "5"), {{X, SCAN_CTRL_END}}},
        SequenceCase{"KeypadAltUp", Enhanced(kKeypadUp, "3"), {{X, SCAN_ALT_UP}}},
        SequenceCase{"KeypadCtrlEnter", Enhanced(kKeypadEnter, "5"), {{'\n', SCAN_ENTER}}},
        SequenceCase{"KeypadAlt7", Enhanced(kKeypad7, "3"), {{X, SCAN_ALT_1 + 6}}},
        SequenceCase{"KeypadShift1", Enhanced(kKeypad1, "2"), {{'1', SCAN_1}}},
        // Ctrl with a key that has no control character: nothing.
        SequenceCase{"KeypadCtrlDecimal", Enhanced(kKeypadDecimal, "5"), {}}),
    CaseName);

// ESC followed by a key that is no sequence introducer: Alt with that key.
INSTANTIATE_TEST_SUITE_P(
    AltPrefix, KeySequence,
    testing::Values(SequenceCase{"A",
                                 "\x1b"
                                 "a",
                                 {{X, SCAN_A}}},
                    SequenceCase{"ShiftedZ", "\x1bZ", {{X, SCAN_Z}}},
                    SequenceCase{"M", "\x1bm", {{X, SCAN_M}}},
                    SequenceCase{"One",
                                 "\x1b"
                                 "1",
                                 {{X, SCAN_ALT_1}}},
                    SequenceCase{"Zero",
                                 "\x1b"
                                 "0",
                                 {{X, SCAN_ALT_1 + 9}}},
                    SequenceCase{"Minus", "\x1b-", {{X, SCAN_ALT_1 + 10}}},
                    SequenceCase{"Equals", "\x1b=", {{X, SCAN_ALT_EQUALS}}},
                    SequenceCase{"Backspace", "\x1b\x7f", {{X, SCAN_BACKSPACE}}},
                    SequenceCase{"EscEscLetter", "\x1b\x1bq", {{27, SCAN_ESC}, {X, SCAN_Q}}},
                    SequenceCase{
                        "EscThenText", "\x1b\xc3\xa9", {{27, SCAN_ESC}, {0x82, SCAN_NONE}}},
                    SequenceCase{"TwoInARow", "\x1bx\x1by", {{X, SCAN_X}, {X, SCAN_Y}}}),
    CaseName);

// The scan code names the key that types the character, with or without Shift, so & and 7 share
// SCAN_7 and ~ and ` share SCAN_GRAVE. Control bytes take the key of their letter, except where a
// key of its own sends them: 13 is Enter and 9 is Tab, but 10 is Ctrl+J. Bytes 127 and 8 both
// become Backspace with character 8. The NUL row builds its string by length, because a literal
// would arrive empty.
INSTANTIATE_TEST_SUITE_P(
    PlainBytes, KeySequence,
    testing::Values(
        SequenceCase{"Lower", "a", {{'a', SCAN_A}}}, SequenceCase{"Upper", "Q", {{'Q', SCAN_Q}}},
        SequenceCase{"Digit", "1", {{'1', SCAN_1}}},
        SequenceCase{"Blank", " ", {{' ', SCAN_SPACE}}},
        SequenceCase{"Tilde", "~", {{'~', SCAN_GRAVE}}},
        SequenceCase{"Text", "&H7F", {{'&', SCAN_7}, {'H', SCAN_H}, {'7', SCAN_7}, {'F', SCAN_F}}},
        SequenceCase{"Enter", "\r", {{13, SCAN_ENTER}}}, SequenceCase{"Tab", "\t", {{9, SCAN_TAB}}},
        SequenceCase{"Delete127", "\x7f", {{8, SCAN_BACKSPACE}}},
        SequenceCase{"Backspace8", "\b", {{8, SCAN_BACKSPACE}}},
        SequenceCase{"CtrlA", "\x01", {{1, SCAN_A}}}, SequenceCase{"CtrlC", "\x03", {{3, SCAN_C}}},
        SequenceCase{"CtrlJ", "\n", {{10, SCAN_J}}}, SequenceCase{"CtrlZ", "\x1a", {{26, SCAN_Z}}},
        SequenceCase{"CtrlBackslash", "\x1c", {{28, SCAN_BACKSLASH}}},
        SequenceCase{"CtrlMinus", "\x1f", {{31, SCAN_MINUS}}},
        SequenceCase{"CtrlT", "\x14", {{20, SCAN_T}}},
        SequenceCase{"CtrlSix", "\x1e", {{30, SCAN_6}}},
        SequenceCase{"Punctuation",
                     "!/`|=",
                     {{'!', SCAN_1},
                      {'/', SCAN_SLASH},
                      {'`', SCAN_GRAVE},
                      {'|', SCAN_BACKSLASH},
                      {'=', SCAN_EQUALS}}},
        SequenceCase{"Nul", std::string(1, '\0'), {{0, SCAN_2}}}),
    CaseName);

// A character is decoded and then looked up in code page 437, with no scan code: C3 A9 is U+00E9,
// which is 0x82 there. One without a place, such as the euro sign, is dropped whole. E0 83 87
// would come to U+00C7, which the code page does have, but it is a longer form than that character
// needs and must be refused. A byte that cuts a character short is read afresh, so the x after a
// lone C3 survives. Some literals are split because a following b would be read as another
// hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Utf8, KeySequence,
    testing::Values(SequenceCase{"EAcute", "\xc3\xa9", {{0x82, SCAN_NONE}}},
                    SequenceCase{"UUmlaut", "\xc3\xbc", {{0x81, SCAN_NONE}}},
                    SequenceCase{"Pound", "\xc2\xa3", {{0x9C, SCAN_NONE}}},
                    SequenceCase{"LightShade", "\xe2\x96\x91", {{0xB0, SCAN_NONE}}},
                    SequenceCase{"Alpha", "\xce\xb1", {{0xE0, SCAN_NONE}}},
                    SequenceCase{"NoBreakSpace", "\xc2\xa0", {{0xFF, SCAN_NONE}}},
                    SequenceCase{"EuroDropped",
                                 "a\xe2\x82\xac"
                                 "b",
                                 {{'a', SCAN_A}, {'b', SCAN_B}}},
                    SequenceCase{"EmojiDropped",
                                 "\xf0\x9f\x98\x80"
                                 "b",
                                 {{'b', SCAN_B}}},
                    SequenceCase{"StrayContinuation", "\x80x", {{'x', SCAN_X}}},
                    SequenceCase{"InvalidLead", "\xffx", {{'x', SCAN_X}}},
                    SequenceCase{"CutShort", "\xc3x", {{'x', SCAN_X}}},
                    SequenceCase{"CutShortByEsc", "\xe2\x96\x1b[A", {{X, SCAN_UP}}},
                    SequenceCase{"OverlongForm", "\xe0\x83\x87x", {{'x', SCAN_X}}},
                    SequenceCase{"IncompleteAtEnd", "x\xe2\x96", {{'x', SCAN_X}}},
                    SequenceCase{"Latin1ByteDropped", "\xe9x", {{'x', SCAN_X}}},
                    SequenceCase{"NotUtf8HighBytes",
                                 "\xe9\x82\xff",
                                 {{0xE9, SCAN_NONE}, {0x82, SCAN_NONE}, {0xFF, SCAN_NONE}},
                                 false}),
    CaseName);

// Sequences that are no keys go whole, and the key after them is intact.
INSTANTIATE_TEST_SUITE_P(
    Ignored, KeySequence,
    testing::Values(
        SequenceCase{"UnknownTilde", "\x1b[99;99~x", {{'x', SCAN_X}}},
        SequenceCase{"UnknownFinal", "\x1b[5Jx", {{'x', SCAN_X}}},
        SequenceCase{"UnknownSs3", "\x1bOzx", {{'x', SCAN_X}}},
        // The keypad's application mode is never turned on: its
        // SS3 forms, and vt100's F5 to F10 that share them, are no
        // keys of the common families.
        SequenceCase{"KeypadEnterSs3", "\x1bOMx", {{'x', SCAN_X}}},
        SequenceCase{"KeypadZeroSs3", "\x1bOpx", {{'x', SCAN_X}}},
        SequenceCase{"KeypadPlusSs3", "\x1bOkx", {{'x', SCAN_X}}},
        SequenceCase{"Vt100F5Ss3", "\x1bOtx", {{'x', SCAN_X}}},
        SequenceCase{"CursorReport", "\x1b[24;80Rx", {{'x', SCAN_X}}},
        SequenceCase{"DeviceAttributes", "\x1b[?62;22cx", {{'x', SCAN_X}}},
        SequenceCase{"EnhancementReply", "\x1b[?1ux", {{'x', SCAN_X}}},
        SequenceCase{"Intermediate", "\x1b[1 qx", {{'x', SCAN_X}}},
        SequenceCase{"TooManyParameters", "\x1b[1;5;2Dx", {{'x', SCAN_X}}},
        SequenceCase{"CutByControl", "\x1b[1;5\r", {{13, SCAN_ENTER}}},
        SequenceCase{"CutByEsc", "\x1b[1;\x1b[B", {{X, SCAN_DOWN}}},
        SequenceCase{"OverLong", "\x1b[" + std::string(60, '1') + "~x", {{'x', SCAN_X}}},
        SequenceCase{
            "OverLongParameters", "\x1b[" + std::string(40, ';') + "1;5Dx", {{'x', SCAN_X}}}),
    CaseName);

// ESC is both a key and the start of the sequences, so by itself it may give no key until the wait
// has run out. After that it must give exactly one.
TEST(KeyDecoderEsc, LoneEscWaitsForTheTimeout) {
  KeyDecoder decoder;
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

// Sent as a whole sequence, Esc is unambiguous: the key is there at once, without a call to
// Timeout.
TEST(KeyDecoderEsc, EnhancedEscNeedsNoWait) {
  KeyDecoder decoder;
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
  // A held ESC, or ESC with one introducer, can have been typed, so it turns into keys. A sequence
  // already further along cannot, so it is dropped without a key. In both cases the decoder starts
  // over: [ A after the timeout is two typed characters and not Up, and the byte 91 that would
  // have completed E2 96 is now a stray and gives nothing. The long row shows the same for a
  // sequence of forty digits: the 2 ~ x that comes late is three plain keys.
  const std::vector<Case> cases = {
      {"\x1b", "[A", {{27, SCAN_ESC}, {'[', SCAN_LEFT_BRACKET}, {'A', SCAN_A}}},
      {"\x1b\x1b", "", {{27, SCAN_ESC}, {27, SCAN_ESC}}},
      {"\x1bO", "", {{X, SCAN_O}}},             // Alt+O
      {"\x1b[", "", {{X, SCAN_LEFT_BRACKET}}},  // Alt+[
      {"\x1b[1;5", "x", {{'x', SCAN_X}}},
      {"\x1bO5", "x", {{'x', SCAN_X}}},
      {"\x1b[[", "A", {{'A', SCAN_A}}},
      {"\xe2\x96", "\x91", {}},
      {"\x1b[" + std::string(40, '1'), "2~x", {{'2', SCAN_2}, {'~', SCAN_GRAVE}, {'x', SCAN_X}}},
  };
  for (const Case& c : cases) {
    // PrintToString writes control bytes as escapes, so a failure message does not send a raw ESC
    // sequence to the terminal that shows it.
    SCOPED_TRACE(testing::PrintToString(c.before));
    KeyDecoder decoder;
    std::vector<Typed> keys;
    Feed(decoder, c.before);
    Drain(decoder, keys);
    // Each row stops in the middle of something, so there must be bytes for the timeout to act on;
    // otherwise the row would not test it.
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
  // Every proper prefix of these must be held without giving a key, and the last byte must give
  // exactly one. ESC ESC [ A is the delicate one: after its second ESC the first could already be
  // a lone Esc, but it may equally be the Alt prefix, so nothing may come out yet.
  const std::vector<std::string> sequences = {"\x1b[1;5D",    "\x1bOP",       "\x1b[24;2~",
                                              "\x1b[[A",      "\x1b\x1b[A",   "\x1b[99;5u",
                                              "\xe2\x96\x91", "\x1b[27;5;99~"};
  for (const std::string& bytes : sequences) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    KeyDecoder decoder;
    // Stops one byte short of the end. Writing the condition as i + 1 < size avoids subtracting
    // from an unsigned size.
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
  // Repeated characters are drawn more often: ESC stands here three times, [ and ; twice. That
  // makes sequences, broken sequences and sequences cut by another ESC frequent, and the high
  // bytes at the end do the same for UTF-8.
  static const std::string kAlphabet =
      "\x1b\x1b\x1b[[O;;0123456789~^$@uABCDHPRSZadjxq\r\x7f\x80\xc3\xa9\xe2\xff";
  // The seed is fixed so that a failure comes back on the next run with the same library. The
  // generator is not reset between the two modes, so each mode gets a stream of its own.
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  for (const bool utf8 : {true, false}) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) bytes += kAlphabet[pick(random)];
    const std::vector<Typed> whole = Decode(bytes, 0, utf8);
    // Character 0 alone is allowed: the alphabet can spell ESC [ 50 ; 5 u, which is Ctrl+2 with
    // character 0 and the scan code of 2. Just the pair of zeros is forbidden.
    for (const Typed& key : whole) EXPECT_FALSE(key.ch == 0 && key.scan == 0);
    // The sizes differ so that the cuts fall at different places in the sequences, and the last
    // piece is often a short one: in pieces of 7, the 20000 bytes end with a single byte.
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
  // Both the private marker and the final byte count: ESC [ ? with a final c is the device
  // attributes, and with a final u it is the enhancement's reply. With > in place of the question
  // mark, or with no marker, the sequence is still dropped whole but must not be noted as an
  // answer.
  const std::vector<Case> cases = {
      {"a\x1b[?0u"
       "b\x1b[?62;22c",
       {{'a', SCAN_A}, {'b', SCAN_B}},
       true,
       true},
      {"\x1b[?1;2c", {}, true, false},
      {"\x1b[?15u", {}, false, true},
      {"\x1b[>1;10;0cx", {{'x', SCAN_X}}, false, false},  // secondary attributes
      {"\x1b[62cx", {{'x', SCAN_X}}, false, false},       // no private marker
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (const std::size_t piece : {c.bytes.size(), std::size_t{1}}) {
      KeyDecoder decoder;
      std::vector<Typed> keys;
      // Nothing is drained between the pieces here, so the decoder must also queue finished keys
      // across several calls of Feed and hand them out in order.
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        Feed(decoder, c.bytes.substr(at, piece));
      }
      Drain(decoder, keys);
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(decoder.Answers().deviceAttributes, c.deviceAttributes);
      EXPECT_EQ(decoder.Answers().enhancement, c.enhancement);
      // Reading the answers leaves them set; they go away when they are forgotten. Both flags must
      // be cleared, or an old reply could pass for the answer to a later question.
      decoder.ForgetAnswers();
      EXPECT_FALSE(decoder.Answers().deviceAttributes || decoder.Answers().enhancement);
    }
  }
}

// A cursor position report is the answer only while the question is
// outstanding, however late it comes; otherwise it is the key that sends
// the same bytes (xterm's Ctrl+F3 is ESC [ 1 ; 5 R).
TEST(KeyDecoderAnswers, CursorReportIsAnAnswerOnlyWhileAsked) {
  struct Case {
    std::string bytes;
    std::vector<Typed> keys;
    std::optional<std::pair<int, int>> position;  // 0-based
  };
  // The terminal counts from 1 and the result from 0, so 5;10 becomes row 4, column 9. Large
  // values are capped at 65535 before that, so 99999 becomes 65534, while a number of six digits
  // is no report at all. A report needs both of its numbers: 5R and ;5R have just the second or a
  // single one, and are read as Ctrl+F3 by their modifier 5 even while the question is open.
  const std::vector<Case> cases = {
      {"\x1b[5;10R", {}, std::pair{4, 9}},
      {"ab\x1b[25;1Rc", {{'a', SCAN_A}, {'b', SCAN_B}, {'c', SCAN_C}}, std::pair{24, 0}},
      {"\x1b[A\x1b[3;4R", {{X, SCAN_UP}}, std::pair{2, 3}},  // an arrow key before the answer
      {"\x1b\x1b[0;0R", {{27, SCAN_ESC}}, std::pair{0, 0}},  // Esc before it; 0 counts as 1
      {"\x1b[99999;7R", {}, std::pair{65534, 6}},
      {"\x1b[1;5R", {}, std::pair{0, 4}},
      // Not of the answer's shape: keys or nothing, and the question stays.
      {"\x1b[5R", {{X, SCAN_CTRL_F1 + 2}}, std::nullopt},
      {"\x1b[;5Rx", {{X, SCAN_CTRL_F1 + 2}, {'x', SCAN_X}}, std::nullopt},
      {"\x1b[123456;1Rx", {{'x', SCAN_X}}, std::nullopt},
      {"\x1b[5;10~x", {{X, SCAN_PGUP}, {'x', SCAN_X}}, std::nullopt},
      {"\x1bO5;1Rx", {{'x', SCAN_X}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    for (const std::size_t piece : {c.bytes.size(), std::size_t{1}}) {
      KeyDecoder decoder;
      // The question must be registered before the bytes are fed, since the decoder decides on a
      // report while it reads it.
      decoder.ExpectCursorReport();
      std::vector<Typed> keys;
      for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
        Feed(decoder, c.bytes.substr(at, piece));
        Drain(decoder, keys);
      }
      if (decoder.Pending()) decoder.Timeout();
      Drain(decoder, keys);
      EXPECT_EQ(keys, c.keys);
      const std::optional<CursorPosition> report = decoder.TakeCursorReport();
      // An ASSERT and not an EXPECT, because the lines below look into both optionals and may do
      // so only if they agree.
      ASSERT_EQ(report.has_value(), c.position.has_value());
      if (report) {
        EXPECT_EQ(report->row, c.position->first);
        EXPECT_EQ(report->column, c.position->second);
      }
      // A report settles the question; anything else, even a sequence that resembles one, leaves
      // it open for the real answer.
      EXPECT_EQ(decoder.CursorReportOutstanding(), !c.position.has_value());
    }
  }
}

// The same six bytes come twice and mean different things: first the answer, row 0 and column 4,
// then Ctrl+F3, because the first report closed the question. Keys typed while the answer is on
// its way neither cancel the question nor get lost.
TEST(KeyDecoderAnswers, LateCursorReportIsStillTheAnswerAndThenKeysAgain) {
  KeyDecoder decoder;
  std::vector<Typed> keys;
  decoder.ExpectCursorReport();
  Feed(decoder, "12");  // typed while the answer is on its way
  Drain(decoder, keys);
  EXPECT_FALSE(decoder.TakeCursorReport());
  Feed(decoder, "\x1b[1;5R");  // the answer, long after the wait
  Drain(decoder, keys);
  const std::optional<CursorPosition> report = decoder.TakeCursorReport();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->row, 0);
  EXPECT_EQ(report->column, 4);
  Feed(decoder, "\x1b[1;5R");  // now no question is outstanding: Ctrl+F3
  Drain(decoder, keys);
  EXPECT_EQ(keys, (std::vector<Typed>{{'1', SCAN_1}, {'2', SCAN_2}, {X, SCAN_CTRL_F1 + 2}}));
}

// A question given up before its answer came is asked again (a terminal on a
// slow link): the reports come in the order of the questions, and only the
// last question's is its answer, wherever the late one comes. None is a key.
TEST(KeyDecoderAnswers, AQuestionGivenUpDoesNotAnswerTheNextOne) {
  // A null pointer marks a question among the steps. The loop compares pointers, not text, so no
  // string of bytes can be mistaken for it.
  constexpr const char* kAsk = nullptr;  // a question goes out
  struct Case {
    const char* name;
    std::vector<const char*> steps;             // questions and the bytes that come
    std::optional<std::pair<int, int>> answer;  // 0-based
    bool outstanding;
  };
  // Reports are matched to questions by counting. In the last row the report 1;1 belongs to the
  // first question and 2;1 to the second, although a third was asked between them, so 9;9 is the
  // third's answer and gives row 8, column 8. Where a report came but was not taken before the
  // next question, that question must discard it: the row expects no answer and a question still
  // open.
  const std::vector<Case> cases = {
      {"LateReportWhileTheNextIsAwaited", {kAsk, kAsk, "\x1b[3;1R"}, std::nullopt, true},
      {"LateReportThenTheNextOnes", {kAsk, kAsk, "\x1b[3;1R", "\x1b[7;2R"}, std::pair{6, 1}, false},
      {"BothInOneRead", {kAsk, kAsk, "\x1b[3;1R\x1b[7;2R"}, std::pair{6, 1}, false},
      {"LateReportBeforeTheNextQuestion", {kAsk, "\x1b[3;1R", kAsk}, std::nullopt, true},
      {"LateReportThenTheNextInTime",
       {kAsk, "\x1b[3;1R", kAsk, "\x1b[7;2R"},
       std::pair{6, 1},
       false},
      {"ThreeAskedTwoGivenUp",
       {kAsk, kAsk, "\x1b[1;1R", kAsk, "\x1b[2;1R", "\x1b[9;9R"},
       std::pair{8, 8},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    EXPECT_FALSE(decoder.CursorReportSeen());
    std::vector<Typed> keys;
    for (const char* step : c.steps) {
      if (step == kAsk) {
        decoder.ExpectCursorReport();
      } else {
        Feed(decoder, step);
      }
      Drain(decoder, keys);
    }
    EXPECT_EQ(keys, std::vector<Typed>{});
    // Each row contains at least one report, so this must hold even where no answer is expected.
    // It tells that the terminal does send reports, whichever question they belong to.
    EXPECT_TRUE(decoder.CursorReportSeen()) << "a report came, in time or late";
    const std::optional<CursorPosition> report = decoder.TakeCursorReport();
    ASSERT_EQ(report.has_value(), c.answer.has_value());
    if (report) {
      EXPECT_EQ(report->row, c.answer->first);
      EXPECT_EQ(report->column, c.answer->second);
    }
    EXPECT_EQ(decoder.CursorReportOutstanding(), c.outstanding);
  }
}

// A terminal's own key sequences are decoded before the common families:
// vt100's F5 (SS3 t) and the Linux console's Shift+Tab (ESC TAB).
TEST(KeyDecoderTerminalKeys, TheEntrysSequencesComeFirst) {
  KeyDecoder decoder;
  // Pairs a sequence with the capability it stands for. The set mixes real sequences with two
  // single bytes, 8 and ESC, which must not be taken as keys of their own: if ESC alone matched,
  // no longer sequence could ever be read.
  decoder.UseTerminalKeys({{"\x1bOt", TableCapability("kf5")},
                           {"\x1b\t", TableCapability("kcbt")},
                           {"\x08", TableCapability("kf6")},
                           {"\x1b", TableCapability("kf7")},
                           {"\x1bOd", TableCapability("kLFT5")}});
  std::vector<Typed> keys;
  for (const char* typed : {"\x1bOt", "\x1b\t", "\x1bOu", "\x1bOd", "\x08"}) {
    Feed(decoder, typed);
    Drain(decoder, keys);
  }
  EXPECT_FALSE(decoder.Pending());
  // Fed apart from the others, because ESC has to be held until the timeout even though the table
  // lists it as a key.
  Feed(decoder, "\x1b");
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout();
  Drain(decoder, keys);
  // A byte alone and ESC alone are no key sequences: both are left to the
  // common decoding, which reads byte 8 as Backspace and ESC, when nothing
  // follows it, as Esc; SS3 u, which no sequence of the entry is, is dropped.
  EXPECT_EQ(keys, (std::vector<Typed>{{X, SCAN_F1 + 4},
                                      {X, SCAN_TAB},
                                      {X, SCAN_CTRL_LEFT},
                                      {8, SCAN_BACKSPACE},
                                      {kEscapeByte, SCAN_ESC}}));
}

TEST(KeyDecoderTerminalKeys, APrefixOfATerminalKeyWaitsForItsRest) {
  KeyDecoder decoder;
  decoder.UseTerminalKeys(
      {{"\x1b[[A", TableCapability("kf1")}, {"\x1b[1~", TableCapability("khome")}});
  std::vector<Typed> keys;
  // Next is asked before each byte, so it is checked with none, one, two and three bytes of the
  // sequence held; the key may appear after the fourth and not sooner.
  for (const char byte : std::string("\x1b[[A")) {
    EXPECT_FALSE(decoder.Next());
    Feed(decoder, std::string(1, byte));
  }
  Drain(decoder, keys);
  EXPECT_EQ(keys, (std::vector<Typed>{{X, SCAN_F1}}));
  // These two bytes begin both of the registered sequences. When the wait runs out, a prefix of
  // the terminal's keys must fall back to the common decoding and not vanish.
  Feed(decoder, "\x1b[");
  EXPECT_TRUE(decoder.Pending());
  decoder.Timeout();  // nothing more came: Alt+[
  Drain(decoder, keys);
  EXPECT_EQ(keys.back(), (Typed{X, SCAN_LEFT_BRACKET}));
}

// st sends Delete and Insert in its default keypad mode as ESC [ P and
// ESC [ 4 h, which its entry does not name: with st's keys they are those
// keys, whole or typed byte by byte, beside the entry's own; every other
// type keeps ESC [ P as F1 and drops ESC [ 4 h.
TEST(KeyDecoderTerminalKeys, StsDefaultKeypadDeleteAndInsert) {
  struct Case {
    const char* type;
    std::string typed;
    std::vector<Typed> keys;
  };
  // ESC [ 4 ~ and ESC [ 4 h differ only in their last byte, so the decoder cannot settle on End or
  // Insert before it has come. The row with digits between the keys shows that no neighbouring
  // character is swallowed, and the xterm rows show that the additional keys are tied to the
  // terminal type.
  const Case cases[] = {
      {"st-256color", "\x1b[P", {{X, SCAN_DEL}}},
      {"st-256color", "\x1b[4h", {{X, SCAN_INS}}},
      {"st-256color", "\x1b[3~\x1b[2~", {{X, SCAN_DEL}, {X, SCAN_INS}}},  // the entry's own
      {"st-256color", "\x1b[4~", {{X, SCAN_END}}},  // st's End begins like its Insert
      {"st-256color",
       "1\x1b[P2\x1b[4h3",
       {{'1', SCAN_1}, {X, SCAN_DEL}, {'2', SCAN_2}, {X, SCAN_INS}, {'3', SCAN_3}}},
      {"st", "\x1b[P", {{X, SCAN_DEL}}},
      {"xterm-256color", "\x1b[P", {{X, SCAN_F1}}},
      {"xterm-256color", "\x1b[4h1", {{'1', SCAN_1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + testing::PrintToString(c.typed));
    const std::optional<TerminalCapabilities> caps = TerminalCapabilities::FromTerminfo(c.type);
    if (!caps) continue;  // only the entries this machine's terminfo has
    for (const bool byteByByte : {false, true}) {
      KeyDecoder decoder;
      decoder.UseTerminalKeys(caps->Keys());
      std::vector<Typed> keys;
      // The step is either one byte or the full length, so the whole form takes a single round.
      for (std::size_t at = 0; at < c.typed.size(); at += byteByByte ? 1 : c.typed.size()) {
        Feed(decoder, c.typed.substr(at, byteByByte ? 1 : std::string::npos));
        Drain(decoder, keys);
      }
      EXPECT_FALSE(decoder.Pending());
      EXPECT_EQ(keys, c.keys) << (byteByByte ? "byte by byte" : "whole");
    }
  }
}

// The lookup covers just the upper half, 0x80 to 0xFF, and the first two checks are its two ends.
// A character outside it gives no byte: the euro sign has no place in the code page, and the
// letter A is plain ASCII, which the decoder reports with the scan code of its key and not through
// this table.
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
