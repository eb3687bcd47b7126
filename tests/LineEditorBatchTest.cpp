// The line editor reading redirected standard input: line ends, the control
// bytes as editing commands, groups of typed characters, the full line, the
// break byte and the end of the input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/input/EditCodes.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// The control bytes of redirected input: each is the edit code of its value.
std::string Bytes(std::initializer_list<std::uint8_t> bytes) {
  // Each byte is converted to char one by one, so a value above 127 keeps its bit pattern even
  // where char is signed.
  return std::string(bytes.begin(), bytes.end());
}
const std::string kWordLeft = Bytes({EDIT_WORD_LEFT}), kBreak = Bytes({EDIT_BREAK}),
                  kEraseToEnd = Bytes({EDIT_ERASE_TO_END}), kWordRight = Bytes({EDIT_WORD_RIGHT}),
                  kTab = Bytes({EDIT_TAB}), kHome = Bytes({EDIT_HOME}), kEnd = Bytes({EDIT_END}),
                  kInsert = Bytes({EDIT_INSERT}), kCtrlU = Bytes({EDIT_ERASE_LINE}),
                  kEsc = Bytes({CHAR_ESC}), kRight = Bytes({EDIT_RIGHT}),
                  kLeft = Bytes({EDIT_LEFT}), kDel = Bytes({EDIT_DELETE}),
                  kBackspace = Bytes({EDIT_BACKSPACE});
// Bytes that are typed into the line as they are, and the edit codes that are
// not in the edit table (Ctrl+G, Ctrl+L, Ctrl+6, Ctrl+-).
const std::string kCtrlA = "\x01", kCtrlZ = "\x1a", kZero(1, '\0'), k255 = "\xff";
// What a typed zero byte becomes in the line: the case ZeroByteIsTypedAs254 sends "1", 0, "2" and
// expects this byte in the middle.
const std::string k254 = Bytes({CHAR_NUL_TYPED});
// Four codes, so sending the whole string must give four beeps and leave the line as it was.
const std::string kUnknownCodes = Bytes({EDIT_BELL, EDIT_CLEAR, EDIT_UP, EDIT_DOWN});

// "1234567890123..." of the given length.
std::string Digits(std::size_t n) {
  std::string digits;
  // The digit is the last digit of the 1-based position: index 0 gives '1', index 9 gives '0',
  // index 10 gives '1' again. A dropped or shifted group therefore shows in the text, which a run
  // of equal characters would hide.
  for (std::size_t i = 0; i < n; ++i) digits.push_back(static_cast<char>('0' + (i + 1) % 10));
  return digits;
}

std::string LineOf(Runtime& rt) {
  // Built from the stored length and not from the terminator, so a zero byte inside the line would
  // show up in a comparison.
  return std::string(reinterpret_cast<const char*>(rt.editor.Line()), rt.editor.Length());
}

struct EditCase {
  // Also becomes the last part of the test's name, so it must be made of letters and digits and be
  // unique within its suite.
  const char* name;
  std::string input;
  // One ReadLine call is made per entry. An entry too many would read past the end of the input,
  // which ends the run instead of giving an empty line.
  std::vector<std::string> lines;  // read one after the other
  // The total over all lines of the case, compared once after the last one.
  int beeps;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class LineEditorBatch : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorBatch, ReadsTheLines) {
  const EditCase& c = GetParam();
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = c.input;
  StartedRuntime rt(vp);
  std::string written;
  // All lines are read by the same runtime, because a line feed after a carriage return is only
  // met by the next read: with "12\r\n34\r" the second call starts at "\n" and must still return
  // "34".
  for (const std::string& expected : c.lines) {
    rt->editor.ReadLine();
    EXPECT_EQ(LineOf(rt.rt()), expected);
    EXPECT_EQ(rt->editor.Line()[rt->editor.Length()], 0);
    // Holds even when the last edit was made inside the line, as in "123", Home, "9": the position
    // goes to the end when the line is finished.
    EXPECT_EQ(rt->editor.Position(), rt->editor.Length());
    EXPECT_FALSE(rt->console.State().Has(EditorEcho));
    EXPECT_FALSE(rt->console.State().Has(EditorRaw));
    // No line end is added, so the lines "12" and "34" must come out as "1234".
    written += expected;
  }
  EXPECT_EQ(vp.beeps, c.beeps);
  EXPECT_EQ(vp.Output(), written) << "nothing is echoed; each finished line goes to the output";
}

const std::string kDigits255 = Digits(255);
const std::string kDigits250 = Digits(250);
const std::string kDigits300 = Digits(300);

INSTANTIATE_TEST_SUITE_P(
    LineEnds, LineEditorBatch,
    ::testing::Values(EditCase{"CarriageReturnEndsTheLine", "123\r", {"123"}, 0},
                      EditCase{
                          "LineFeedAfterCarriageReturnIsIgnored", "12\r\n34\r", {"12", "34"}, 0},
                      EditCase{"LineFeedAloneEndsTheLine", "12\n34\r", {"12", "34"}, 0},
                      EditCase{"SecondLineFeedIsAnEmptyLine", "1\r\n\n2\r", {"1", "", "2"}, 0},
                      EditCase{"EmptyLine", "\r", {""}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A tab fills with blanks up to the next multiple of 8: five from position 3, but eight from
// position 8, which is already a stop. In overwrite mode the blanks replace characters, so
// "123456789" with a tab at the start keeps only the "9".
INSTANTIATE_TEST_SUITE_P(
    Editing, LineEditorBatch,
    ::testing::Values(
        EditCase{"TabAtPosition0", kTab + "1\r", {"        1"}, 0},
        EditCase{"TabAtPosition3", "123" + kTab + "4\r", {"123     4"}, 0},
        EditCase{"TabAtPosition8", "12345678" + kTab + "9\r", {"12345678        9"}, 0},
        EditCase{
            "TabOverwritesInOverwriteMode", "123456789" + kHome + kTab + "\r", {"        9"}, 0},
        EditCase{"TabInsertsInInsertMode", "12" + kHome + kInsert + kTab + "\r", {"        12"}, 0},
        EditCase{"BackspaceDeletesBeforeTheCursor", "123" + kBackspace + "4\r", {"124"}, 0},
        EditCase{"BackspaceInsideTheLine", "123" + kLeft + kBackspace + "\r", {"13"}, 0},
        EditCase{"BackspaceAtTheStartDeletesUnderTheCursor",
                 "123" + kHome + kBackspace + "\r",
                 {"23"},
                 0},
        EditCase{"BackspaceOnAnEmptyLine", kBackspace + "1\r", {"1"}, 0},
        EditCase{"EscErasesTheLine", "999" + kEsc + "7\r", {"7"}, 0},
        EditCase{"CtrlUErasesTheLine", "999" + kCtrlU + "7\r", {"7"}, 0},
        EditCase{"CtrlEErasesToTheEnd", "1234" + kLeft + kLeft + kEraseToEnd + "\r", {"12"}, 0},
        EditCase{"HomeThenOverwrite", "123" + kHome + "9\r", {"923"}, 0},
        EditCase{"InsertModeInserts", "123" + kHome + kInsert + "9\r", {"9123"}, 0},
        EditCase{
            "InsertTwiceOverwritesAgain", "123" + kHome + kInsert + kInsert + "9\r", {"923"}, 0},
        EditCase{"HomeEndsInsertMode", "123" + kInsert + kHome + "9\r", {"923"}, 0},
        EditCase{"EndAfterHome", "123" + kHome + kEnd + "4\r", {"1234"}, 0},
        EditCase{"RightAtTheEndAddsABlank", "123" + kRight + "\r", {"123 "}, 0},
        EditCase{"RightInsideTheLineMoves", "123" + kHome + kRight + "9\r", {"193"}, 0},
        EditCase{"LeftAtTheStartDoesNothing", "123" + kHome + kLeft + "9\r", {"923"}, 0},
        // From redirected input the byte 127 is a character, not the Del key.
        EditCase{"DelByteIsTyped", "123" + kHome + kDel + "\r", {kDel + "23"}, 0},
        EditCase{"WordLeftToTheLastWord", "12 34" + kWordLeft + "9\r", {"12 94"}, 0},
        EditCase{"WordLeftTwiceToTheStart", "12 34" + kWordLeft + kWordLeft + "9\r", {"92 34"}, 0},
        EditCase{"WordRightToTheNextWord", "12 34" + kHome + kWordRight + "9\r", {"12 94"}, 0},
        EditCase{"WordRightTwiceToTheEnd",
                 "12 34" + kHome + kWordRight + kWordRight + "9\r",
                 {"12 349"},
                 0},
        EditCase{"CodesOutsideTheTableBeep", "1" + kUnknownCodes + "2\r", {"12"}, 4},
        EditCase{"ControlCharactersAreTyped", kCtrlA + kCtrlZ + "5\r", {kCtrlA + kCtrlZ + "5"}, 0},
        EditCase{"ZeroByteIsTypedAs254", "1" + kZero + "2\r", {"1" + k254 + "2"}, 0},
        EditCase{"Character255", "a" + k255 + "b\r", {"a" + k255 + "b"}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// Typed characters are taken in groups of up to 16, and a group that would pass 255 is refused
// whole with one beep. kEnd closes the group before it; without it the "x" would join the last 15
// of the 255 digits and take them down with it. The tab at 250 needs six blanks, one too many. Of
// 300 digits, 15 groups give 240, the next three are refused, and the last 12 fit again, giving
// 252.
INSTANTIATE_TEST_SUITE_P(
    FullLine, LineEditorBatch,
    ::testing::Values(
        EditCase{"The256thCharacterIsRefused", kDigits255 + kEnd + "x\r", {kDigits255}, 1},
        EditCase{"FullLineIsStillOverwritten",
                 kDigits255 + kEnd + kHome + "x\r",
                 {"x" + kDigits255.substr(1)},
                 0},
        EditCase{"FullLineRefusesAnInsertion",
                 kDigits255 + kEnd + kHome + kInsert + "x\r",
                 {kDigits255},
                 1},
        EditCase{
            "GroupThatDoesNotFitIsRefusedWhole", kDigits250 + kEnd + "123456\r", {kDigits250}, 1},
        EditCase{"TabThatDoesNotFit", kDigits250 + kTab + "\r", {kDigits250}, 1},
        EditCase{"LongLineInGroupsOf16",
                 kDigits300 + "\r",
                 {kDigits300.substr(0, 240) + kDigits300.substr(288)},
                 3}),
    [](const auto& p) { return std::string(p.param.name); });

// A line that comes whole is echoed its own way; a backspace in front of
// the same line makes the editor take it the general way. Both must give the
// same line, bytes and stdout column, for every length up to past a padded
// run and the longest, with the raw prefix character or without.
TEST(LineEditorBatchWholeLine, EchoesAsTheGeneralWayDoes) {
  std::vector<std::size_t> lengths = {LINE_MAX_LENGTH};
  for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
  for (const std::size_t n : lengths) {
    std::vector<std::string> lines = {Digits(n)};
    // For n == 0 the value n - 1 wraps around to a huge index, so the loop must be left before it
    // is used. Very short lengths repeat a position, which only repeats a line.
    for (const std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      if (n == 0) break;
      lines.push_back(Digits(n));
      lines.back()[at] = k255[0];
    }
    for (const std::string& line : lines) {
      for (const std::string& end : {std::string("\r"), std::string("\n")}) {
        VirtualPlatform wholeVp, generalVp;
        wholeVp.RedirectBoth();
        generalVp.RedirectBoth();
        wholeVp.input = line + end;
        // The "x" is deleted again before the line starts, so both runs must end with the same
        // text.
        generalVp.input = "x" + kBackspace;
        generalVp.input += line;
        generalVp.input += end;
        StartedRuntime whole(wholeVp), general(generalVp);
        whole->editor.ReadLine();
        general->editor.ReadLine();
        ASSERT_EQ(LineOf(whole.rt()), line) << "length " << n;
        ASSERT_EQ(LineOf(general.rt()), line) << "length " << n;
        ASSERT_EQ(wholeVp.Output(), generalVp.Output()) << "length " << n;
        // The column is kept by the runtime apart from the bytes written, so equal output alone
        // would not prove it equal.
        ASSERT_EQ(whole->console.State().stdoutColumn, general->console.State().stdoutColumn)
            << "length " << n;
        ASSERT_EQ(whole->console.State().flags, general->console.State().flags) << "length " << n;
      }
    }
  }
}

TEST(LineEditorBatchBreak, BreakByteEndsTheRunWithTheBreakReport) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = "12" + kBreak + "34\r";
  StartedRuntime rt(vp);
  // ReadLine does not return here; the break ends the run from inside it, and the exit code is 0.
  EXPECT_EQ(ExitCodeOf([&] { rt->editor.ReadLine(); }), 0);
  // An exact match: the "12" typed before the break must not reach the output.
  EXPECT_EQ(vp.Output(), "*Break*");
}

TEST(LineEditorBatchEndOfInput, RaisesError62AndDropsTheWaitingGroup) {
  struct Case {
    std::string input;
    std::string line;  // the line when the run ended
  };
  // Characters wait in a group until another key closes it. In the third case the backspace puts
  // "12" into the line and deletes the "2", while the "3" is still waiting when the input ends and
  // is lost, leaving "1".
  const std::vector<Case> cases = {
      {"", ""},
      {"12", ""},
      {"12" + kBackspace + "3", "1"},
  };
  for (const Case& c : cases) {
    VirtualPlatform vp;
    vp.RedirectBoth();
    vp.input = c.input;
    StartedRuntime rt(vp);
    EXPECT_EQ(ExitCodeOf([&] { rt->editor.ReadLine(); }), 0) << c.input;
    // rfind with position 0 tests only the start of the output, so nothing of the unfinished line
    // may come before the report, and the rest of the report is left open.
    EXPECT_EQ(vp.Output().rfind("\r\nError 62 occurred in module VALSCOPE", 0), 0u) << vp.Output();
    EXPECT_EQ(LineOf(rt.rt()), c.line) << c.input;
    EXPECT_EQ(rt->frame.currentError, ERR_INPUT_PAST_END);
  }
}

}  // namespace
}  // namespace valscope::test
