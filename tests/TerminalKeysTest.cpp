// The built program in a real terminal (tmux): lines typed and edited with the
// terminal's own keys, as tmux sends them, and the conversion that results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Tmux.h"

namespace valscope::test {
namespace {

const std::string kBinary = VALSCOPE_BINARY;

// The program on a cleared window, so that its prompt comes on row 2.
std::string OnClearedWindow() {
  return "env LC_ALL=C.UTF-8 sh -c " + Quote("printf '\\033[H\\033[2J'; " + kBinary + "; sleep 30");
}
constexpr std::size_t kPromptRow = 2;

struct Step {
  enum Kind { Text, Keys, WaitForPrompt } kind;
  std::string value;  // the text, the tmux key names, or the prompt row waited for
};
Step T(const std::string& text) {
  return {Step::Text, text};
}
Step K(const std::string& keys) {
  return {Step::Keys, keys};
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

class TerminalKeys : public ::testing::TestWithParam<EditCase> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TerminalKeys, EditedLineIsConverted) {
  const EditCase& c = GetParam();
  TmuxSession s(80, 25, OnClearedWindow());
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value"; }));
  for (const Step& step : c.steps) {
    switch (step.kind) {
      case Step::Text:
        s.Text(step.value);
        break;
      case Step::Keys:
        s.Keys(step.value);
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

INSTANTIATE_TEST_SUITE_P(
    EditingKeys, TerminalKeys,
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
                    EditCase{"WordLeftTwiceThenDelete",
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
                             " 56      0 K : 56      0 M : 56     38"}),
    [](const testing::TestParamInfo<EditCase>& param) { return std::string(param.param.name); });

// Ctrl+C with the cursor inside the line: the break report follows the whole
// line, and the key prompt comes after it.
TEST(TerminalBreak, CtrlCInsideTheLineReportsAfterIt) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession s(80, 25, OnClearedWindow());
  ASSERT_TRUE(s.WaitFor([&] { return s.Row(kPromptRow) == "Value"; }));
  s.Text("12");
  s.Keys("Left Left C-c");
  ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
  EXPECT_EQ(s.Row(kPromptRow), "Value 12*Break*");
}

}  // namespace
}  // namespace valscope::test
