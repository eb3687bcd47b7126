// The built program in a real terminal (tmux): lines typed and edited with the
// terminal's own keys, as tmux sends them, and the conversion that results;
// for each terminal type that tmux is told it is. The characters of code page
// 437 typed as UTF-8, and the function keys of a VT100, which sends them as
// its keypad's sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/Tmux.h"

namespace valscope::test {
namespace {

const std::string kBinary = VALSCOPE_BINARY;

// The terminal types whose sequences tmux understands as its own.
const char* const kTerminalTypes[] = {"xterm-256color", "tmux-256color"};

// The type as a part of a test's name.
std::string TypeName(std::string term) {
  std::erase(term, '-');
  return term;
}

// The program on a cleared window, so that its prompt comes on row 2.
std::string OnClearedWindow(const std::string& term) {
  return "env TERM=" + term + " LC_ALL=C.UTF-8 sh -c " +
         Quote("printf '\\033[H\\033[2J'; " + kBinary + "; sleep 30");
}
constexpr std::size_t kPromptRow = 2;

struct Step {
  enum Kind { Text, Keys, Bytes, WaitForPrompt } kind;
  std::string value;  // the text, the tmux key names, the bytes, or the prompt row waited for
};
Step T(const std::string& text) {
  return {Step::Text, text};
}
Step K(const std::string& keys) {
  return {Step::Keys, keys};
}
// Bytes that a key of another terminal sends.
Step B(const std::string& bytes) {
  return {Step::Bytes, bytes};
}
// Esc alone is told from the start of a sequence by a short wait: the next
// key goes only once the line has been erased.
Step W(const std::string& row) {
  return {Step::WaitForPrompt, row};
}

struct EditCase {
  const char* name;
  std::vector<Step> steps;
  std::string shown;       // the prompt row once the keys have been taken
  int cursorColumn;        // where the cursor then stands, -1: not looked at
  std::string conversion;  // the line printed after Enter
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalKeys : public ::testing::TestWithParam<std::tuple<const char*, EditCase>> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TerminalKeys, EditedLineIsConverted) {
  // Named, not a structured binding: the lambdas below use them.
  const char* const term = std::get<0>(GetParam());
  const auto& c = std::get<1>(GetParam());
  TmuxSession s(80, 25, OnClearedWindow(term));
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value"; }));
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::Text:
        s.Text(step.value);
        break;
      case Step::Keys:
        s.Keys(step.value);
        break;
      case Step::Bytes:
        s.Bytes(step.value);
        break;
      case Step::WaitForPrompt:
        ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == step.value; }))
            << s.Row(kPromptRow);
        break;
    }
  }
  EXPECT_TRUE(s.WaitFor([&] {
    return s.Row(kPromptRow) == c.shown &&
           (c.cursorColumn < 0 || s.Format("#{cursor_x}") == std::to_string(c.cursorColumn));
  })) << s.Row(kPromptRow)
      << " cursor at " << s.Format("#{cursor_x}");
  s.Keys("Enter");
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow + 1) == c.conversion; }))
      << s.Row(kPromptRow + 1);
  EXPECT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow + 3) == "Value"; })) << "the next prompt";
}

std::string EditCaseName(const testing::TestParamInfo<std::tuple<const char*, EditCase>>& param) {
  return std::string(std::get<1>(param.param).name) + "_" + TypeName(std::get<0>(param.param));
}

INSTANTIATE_TEST_SUITE_P(
    EditingKeys, TerminalKeys,
    testing::Combine(testing::ValuesIn(kTerminalTypes),
                     testing::Values(EditCase{"HomeThenOverwrite",
                                              {T("123"), K("Home"), T("9")},
                                              "Value 923",
                                              7,
                                              " 923      0 K : 923      0 M : 923     39B"},
                                     EditCase{"InsertAtTheStart",
                                              {T("123"), K("Home IC"), T("9")},
                                              "Value 9123",
                                              7,
                                              " 9123      8 K : 931      0 M : 9123     23A3"},
                                     EditCase{"BackspaceAfterLeft",
                                              {T("123"), K("Left BSpace")},
                                              "Value 13",
                                              7,
                                              " 13      0 K : 13      0 M : 13     D"},
                                     EditCase{"DeleteAtTheStart",
                                              {T("123"), K("Home DC")},
                                              "Value 23",
                                              6,
                                              " 23      0 K : 23      0 M : 23     17"},
                                     EditCase{
                                         "WordLeftTwiceThenDelete",
                                         {T("12 34"), K("C-Left C-Left DC")},
                                         "Value 2 34",
                                         6,
                                         // the blank inside the number is skipped by the scanner
                                         " 234      0 K : 234      0 M : 234     EA"},
                                     EditCase{"WordRightThenEraseToTheEnd",
                                              {T("12 34"), K("Home C-Right C-End")},
                                              "Value 12",
                                              9,
                                              " 12      0 K : 12      0 M : 12     C"},
                                     EditCase{"EndAfterHome",
                                              {T("12"), K("Home End"), T("3")},
                                              "Value 123",
                                              9,
                                              " 123      0 K : 123      0 M : 123     7B"},
                                     EditCase{"EscapeErasesTheLine",
                                              {T("55"), K("Escape"), W("Value"), T("7")},
                                              "Value 7",
                                              7,
                                              " 7      0 K : 7      0 M : 7     7"},
                                     EditCase{"TabInsertsBlanksThatAreSkipped",
                                              {K("Tab"), T("1")},
                                              "Value         1",
                                              15,
                                              " 1      0 K : 1      0 M : 1     1"},
                                     EditCase{"FunctionKeyDoesNothing",
                                              {T("4"), K("F1"), T("2")},
                                              "Value 42",
                                              8,
                                              " 42      0 K : 42      0 M : 42     2A"},
                                     EditCase{"RefusedKeysTypeNothing",
                                              {T("5"), K("Up M-a PPage S-F1"), T("6")},
                                              "Value 56",
                                              8,
                                              " 56      0 K : 56      0 M : 56     38"})),
    EditCaseName);

// A VT100 sends F5 to F10 as ESC O t, u, v, l, w and x, which other
// terminals send for keypad keys in the keypad's application mode: with
// TERM=vt100 they are function keys, which do nothing.
INSTANTIATE_TEST_SUITE_P(Vt100Keys, TerminalKeys,
                         testing::Combine(testing::Values("vt100"),
                                          testing::Values(EditCase{
                                              "FunctionKeysFiveToTen",
                                              {T("4"), B("\x1bOt"), B("\x1bOu"), B("\x1bOv"),
                                               B("\x1bOl"), B("\x1bOw"), B("\x1bOx"), T("2")},
                                              "Value 42",
                                              8,
                                              " 42      0 K : 42      0 M : 42     2A"})),
                         EditCaseName);

// Characters of code page 437 typed as their UTF-8 text: each is that
// character in the line (not the start of an empty entry, which would end
// the run), and the line, which is no number, is answered with "Redo from
// start".
struct CharacterCase {
  const char* name;
  std::string typed;
  std::vector<std::string> rows;  // the line's rows
};

void PrintTo(const CharacterCase& c, std::ostream* out) {
  *out << c.name;
}

// The characters 128 to 255, as their glyphs.
const std::string kUpperHalf =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0";

// A line of UTF-8 text as the 80-column rows it fills.
std::vector<std::string> RowsOfLine(const std::string& line) {
  std::vector<std::string> rows(1);
  int characters = 0;
  for (const char byte : line) {
    const bool starts = (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    if (starts && characters++ == 80) {
      rows.emplace_back();
      characters = 1;
    }
    rows.back() += byte;
  }
  return rows;
}

class TerminalCharacters : public ::testing::TestWithParam<std::tuple<const char*, CharacterCase>> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TerminalCharacters, TypedCharacterIsInTheLine) {
  // Named, not a structured binding: the lambdas below use them.
  const char* const term = std::get<0>(GetParam());
  const auto& c = std::get<1>(GetParam());
  TmuxSession s(80, 25, OnClearedWindow(term));
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value"; }));
  s.Text(c.typed);
  const std::size_t lineRows = c.rows.size();
  ASSERT_TRUE(s.WaitFor([&] {
    const std::vector<std::string> screen = s.Screen();
    return screen.size() >= kPromptRow + lineRows &&
           std::equal(c.rows.begin(), c.rows.end(), screen.begin() + kPromptRow);
  })) << s.Row(kPromptRow);
  s.Keys("Enter");
  EXPECT_TRUE(s.WaitFor([&] {
    return s.Row(kPromptRow + lineRows).empty() &&
           s.Row(kPromptRow + lineRows + 1) == "Redo from start" &&
           s.Row(kPromptRow + lineRows + 2) == "Value";
  })) << s.Row(kPromptRow + lineRows + 1);
  EXPECT_FALSE(s.Dead());
}

INSTANTIATE_TEST_SUITE_P(
    Cp437, TerminalCharacters,
    testing::Combine(testing::ValuesIn(kTerminalTypes),
                     testing::Values(CharacterCase{"Alpha", "α", {"Value α"}},
                                     CharacterCase{"Identical", "≡", {"Value ≡"}},
                                     CharacterCase{"EveryCharacterFrom128", kUpperHalf,
                                                   RowsOfLine("Value " + kUpperHalf)})),
    [](const testing::TestParamInfo<std::tuple<const char*, CharacterCase>>& param) {
      return std::string(std::get<1>(param.param).name) + "_" + TypeName(std::get<0>(param.param));
    });

// The glyph of character 127 cannot be typed: 127 from the keyboard is the
// line editor's Del. Typed, it is dropped, and it deletes nothing.
TEST(TerminalCharacterHouse, IsDroppedAndDeletesNothing) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s(80, 25, OnClearedWindow("xterm-256color"));
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value"; }));
  s.Text("12");
  s.Keys("Left");
  s.Text("⌂");
  s.Keys("End");
  s.Text("3");
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value 123"; })) << s.Row(kPromptRow);
  EXPECT_FALSE(s.Dead());
}

// Ctrl+C with the cursor inside the line: the break report follows the whole
// line, and the key prompt comes after it.
class TerminalBreak : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TerminalBreak, CtrlCInsideTheLineReportsAfterIt) {
  TmuxSession s(80, 25, OnClearedWindow(GetParam()));
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value"; }));
  s.Text("12");
  s.Keys("Left Left C-c");
  ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
  EXPECT_EQ(s.Row(kPromptRow), "Value 12*Break*");
}

INSTANTIATE_TEST_SUITE_P(Types, TerminalBreak, testing::ValuesIn(kTerminalTypes),
                         [](const testing::TestParamInfo<const char*>& param) {
                           return TypeName(param.param);
                         });

}  // namespace
}  // namespace valscope::test
