// The line editor at the keyboard, on the virtual platform: key records in,
// the line, the position, the insert mode and the screen out.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os2/KeyCodes.h"
#include "runtime/input/EditCodes.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// Key records as a PC keyboard gives them: a control key's character is the
// edit code of the same value, the cursor keys of an enhanced keyboard come
// with 0xE0, the function and Alt keys with the extended character 0.
struct K {
  std::uint8_t ch, scan;
};
constexpr std::uint8_t kE0 = KEY_CHAR_ENHANCED_E0, kExt = KEY_CHAR_EXTENDED;
constexpr K kEnter{EDIT_ENTER, SCAN_ENTER}, kBackspace{EDIT_BACKSPACE, SCAN_BACKSPACE};
constexpr K kTab{EDIT_TAB, SCAN_TAB}, kEsc{CHAR_ESC, SCAN_ESC};
constexpr K kHome{kE0, SCAN_HOME}, kEnd{kE0, SCAN_END}, kLeft{kE0, SCAN_LEFT};
constexpr K kRight{kE0, SCAN_RIGHT}, kUp{kE0, SCAN_UP}, kDown{kE0, SCAN_DOWN};
constexpr K kIns{kE0, SCAN_INS}, kDel{kE0, SCAN_DEL}, kPgUp{kE0, SCAN_PGUP}, kPgDn{kE0, SCAN_PGDN};
constexpr K kCtrlLeft{kE0, SCAN_CTRL_LEFT}, kCtrlRight{kE0, SCAN_CTRL_RIGHT};
constexpr K kCtrlEnd{kE0, SCAN_CTRL_END}, kF1{kExt, SCAN_F1}, kF12{kExt, SCAN_F12};
constexpr K kShiftF1{kExt, SCAN_SHIFT_F1}, kAltA{kExt, SCAN_A};
constexpr K kCtrlE{EDIT_ERASE_TO_END, SCAN_E}, kCtrlU{EDIT_ERASE_LINE, SCAN_U};
constexpr K kCtrlJ{EDIT_LINE_FEED, SCAN_J}, kCtrlG{EDIT_BELL, SCAN_G}, kCtrlL{EDIT_CLEAR, SCAN_L};
constexpr K kCtrlA{'A' & 0x1F, SCAN_A};  // a control character that is typed into the line
constexpr K kBreakRecord{kExt, SCAN_NONE};
constexpr K kUnknown{kE0, SCAN_ALT_PGUP};  // an extended key the editor does not know

struct Editor {
  VirtualPlatform vp;
  std::unique_ptr<StartedRuntime> rt;

  explicit Editor(std::uint16_t startRow = 0) {
    vp.ConsoleBoth();
    vp.startRow = startRow;
    rt = std::make_unique<StartedRuntime>(vp);
  }
  void Keys(std::initializer_list<K> keys) {
    for (K k : keys) vp.Key(k.ch, k.scan);
  }
  void Text(const std::string& text) { vp.Type(text); }
  // Writes the prompt and reads one line ended by Enter.
  std::string Read() {
    Keys({kEnter});
    const std::string prompt = "Value ";
    (*rt)->console.WriteString(
        StringDescriptor{6, reinterpret_cast<const std::uint8_t*>(prompt.data())});
    (*rt)->editor.ReadLine();
    const LineEditor& editor = (*rt)->editor;
    return std::string(reinterpret_cast<const char*>(editor.Line()), editor.Length());
  }
};

struct EditCase {
  const char* name;
  std::string before;   // typed first
  std::vector<K> keys;  // then these keys
  std::string after;    // then typed
  std::string line;
  int beeps;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, GivesTheLine) {
  Editor e;
  e.Text(GetParam().before);
  for (K k : GetParam().keys) e.Keys({k});
  e.Text(GetParam().after);
  EXPECT_EQ(e.Read(), GetParam().line);
  EXPECT_EQ(e.vp.beeps, GetParam().beeps);
  EXPECT_EQ(e.vp.ScreenLines()[0],
            ("Value " + GetParam().line)
                .substr(0, 80)
                .erase(("Value " + GetParam().line).find_last_not_of(' ') + 1));
}

INSTANTIATE_TEST_SUITE_P(
    LineEditor, Editing,
    ::testing::Values(
        EditCase{"Typed", "123", {}, "", "123", 0},
        EditCase{"HomeOverwrites", "123", {kHome}, "9", "923", 0},
        EditCase{"InsertInserts", "123", {kHome, kIns}, "9", "9123", 0},
        EditCase{"HomeEndsInsertMode", "123", {kIns, kHome}, "9", "923", 0},
        EditCase{"BackspaceDeletesBefore", "123", {kLeft, kBackspace}, "", "13", 0},
        EditCase{"BackspaceAtTheStartDeletesUnder", "123", {kHome, kBackspace}, "", "23", 0},
        EditCase{"BackspaceOnEmptyLine", "", {kBackspace}, "", "", 0},
        EditCase{"RightAtTheEndAddsABlank", "123", {kRight}, "", "123 ", 0},
        EditCase{"RightMovesInside", "123", {kHome, kRight}, "9", "193", 0},
        EditCase{"DelUnderTheCursor", "123", {kHome, kDel}, "", "23", 0},
        EditCase{"DelAtTheEndDoesNothing", "123", {kDel}, "", "123", 0},
        EditCase{"LeftAtTheStartDoesNothing", "", {kLeft}, "1", "1", 0},
        EditCase{"WordLeft", "12 34", {kCtrlLeft, kCtrlE}, "", "12 ", 0},
        EditCase{"WordLeftTwice", "12 34", {kCtrlLeft, kCtrlLeft, kCtrlE}, "", "", 0},
        EditCase{"WordRight", "12 34", {kCtrlLeft, kCtrlLeft, kCtrlRight, kCtrlEnd}, "", "12 ", 0},
        EditCase{"WordRightTwice", "12 34", {kHome, kCtrlRight, kCtrlRight}, "9", "12 349", 0},
        EditCase{"EscErases", "123", {kEsc}, "4", "4", 0},
        EditCase{"CtrlUErases", "123", {kCtrlU}, "", "", 0},
        EditCase{"EraseToTheEnd", "1234", {kLeft, kLeft, kCtrlE}, "", "12", 0},
        EditCase{"EndGoesToTheEnd", "12", {kHome, kEnd}, "3", "123", 0},
        EditCase{"TabAtTheStart", "", {kTab}, "1", "        1", 0},
        EditCase{"TabFromPosition3", "abc", {kTab}, "d", "abc     d", 0},
        EditCase{"TabInOverwriteOverwrites", "123456789", {kHome, kTab}, "", "        9", 0},
        EditCase{"RefusedKeysBeep", "1", {kUp, kDown, kPgUp, kPgDn, kAltA, kShiftF1}, "", "1", 6},
        EditCase{"IgnoredKeysDoNothing", "1", {kF1, kF12, kCtrlJ, kUnknown}, "2", "12", 0},
        EditCase{"CtrlAIsTyped", "", {kCtrlA}, "", "\x01", 0},
        EditCase{"EditCodesOutsideTheTableBeep", "1", {kCtrlG, kCtrlL}, "", "1", 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LineEditorKeyboard, The256thCharacterBeepsAndIsNotAdded) {
  Editor e;
  e.Text(std::string(255, '7'));
  e.Keys({kEnter});
  e.Text("8");  // a second line: the saved state of the first must not leak
  const std::string line = e.Read();
  EXPECT_EQ(line, std::string(255, '7'));
  EXPECT_EQ(e.vp.beeps, 0);
  Editor f;
  f.Text(std::string(250, '7'));
  f.Keys({kHome, kEnd});  // ends the first group of characters
  f.Text("123456");       // one group of six that no longer fits
  EXPECT_EQ(f.Read(), std::string(250, '7'));
  EXPECT_EQ(f.vp.beeps, 1) << "a group that does not fit is refused whole";
}

TEST(LineEditorKeyboard, CursorShownOnlyWhileWaitingWithTheInsertShapeInInsertMode) {
  Editor e;
  e.Text("1");
  e.Keys({kIns});
  e.Text("2");
  e.Read();
  std::vector<std::string> shapes;
  for (const auto& call : e.vp.calls)
    if (call.rfind("VioSetCurType", 0) == 0) shapes.push_back(call);
  ASSERT_GE(shapes.size(), 4u);
  EXPECT_EQ(shapes.front(), "VioSetCurType(7,7,hidden)");
  EXPECT_NE(std::find(shapes.begin(), shapes.end(), "VioSetCurType(14,14)"), shapes.end());
  EXPECT_NE(std::find(shapes.begin(), shapes.end(), "VioSetCurType(4,14)"), shapes.end());
  EXPECT_EQ(shapes.back(), "VioSetCurType(7,7,hidden)") << "hidden again after Enter";
  EXPECT_FALSE(e.vp.screen.Shape().visible);
}

TEST(LineEditorKeyboard, LineWrapsPastTheRightEdgeAndHomeGoesBack) {
  Editor e(3);
  e.Text(std::string(74, 'a') + std::string(26, 'b'));
  e.Keys({kHome});
  e.Text("Z");
  EXPECT_EQ(e.Read(), "Z" + std::string(73, 'a') + std::string(26, 'b'));
  const auto lines = e.vp.ScreenLines();
  EXPECT_EQ(lines[3], "Value Z" + std::string(73, 'a'));
  EXPECT_EQ(lines[4], std::string(26, 'b'));
  // After Enter the position is where the cursor stood: after "Z".
  EXPECT_EQ(e.rt->rt().console.State().row, 4);
  EXPECT_EQ(e.rt->rt().console.State().column, 8);
}

TEST(LineEditorKeyboard, FilledRowShowsTheCursorAtTheStartOfTheNextRow) {
  Editor e(2);
  e.Text(std::string(74, 'a'));
  e.Read();
  const ConsoleState& st = e.rt->rt().console.State();
  EXPECT_EQ(st.row, 4);
  EXPECT_EQ(st.column, 1);
}

TEST(LineEditorKeyboard, KeyWithCharacterAndScanZeroBreaks) {
  Editor e;
  e.Text("12");
  e.Keys({kBreakRecord});
  e.vp.LaterKey('x', SCAN_X);
  EXPECT_EQ(ExitCodeOf([&] { e.Read(); }), 0);
  EXPECT_EQ(e.vp.ScreenLines()[0], "Value 12*Break*");
}

TEST(LineEditorKeyboard, KeysThatWaitGoInGroupsOfSixteenWithOneRedrawEach) {
  Editor e;
  e.Text(std::string(40, '5'));
  const std::size_t before = e.vp.calls.size();
  e.Read();
  // The characters are echoed in runs, one per group: each redraw writes its
  // group only after all of the group's keys have been read.
  std::vector<int> writeRuns;
  bool inRun = false;
  for (std::size_t i = before; i < e.vp.calls.size(); ++i) {
    const bool write = e.vp.calls[i] == "VioWrtCharStrAtt(1)";
    if (write && !inRun) writeRuns.push_back(0);
    if (write) ++writeRuns.back();
    if (e.vp.calls[i].rfind("KbdCharIn", 0) == 0) inRun = false;
    if (write) inRun = true;
  }
  EXPECT_EQ(writeRuns, (std::vector<int>{16, 16, 8}));
  EXPECT_EQ(e.vp.ScreenLines()[0], "Value " + std::string(40, '5'));
}

TEST(LineEditorKeyboard, RedirectedOutputGetsTheFinishedLineAtEnter) {
  VirtualPlatform vp;
  vp.ConsoleBoth();
  vp.handles[STDOUT_HANDLE] = VirtualHandle{HANDTYPE_FILE, 0, false};
  vp.Type("1234");
  for (K k : {kLeft, kLeft, kEnter}) vp.Key(k.ch, k.scan);
  vp.Type("0");
  vp.Key(kEnter.ch, kEnter.scan);
  const Outcome outcome = RunProgram(vp);
  EXPECT_NE(outcome.output.find("\r\nValue 1234\r\n 1234 "), std::string::npos) << outcome.output;
  EXPECT_EQ(vp.ScreenLines()[0], "1234");
}

}  // namespace
}  // namespace valscope::test
