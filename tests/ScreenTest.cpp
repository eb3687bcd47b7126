// The console on the text screen, on the virtual platform: cells, scrolling,
// the cursor, the mode chosen at start-up, the key line and the reports.
#include <gtest/gtest.h>

#include "base/PaddedText.h"
#include "platform/os2/KeyCodes.h"
#include "runtime/input/EditCodes.h"
#include "tests/support/ConverterSource.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// Runs the program, or a started runtime alone, against a virtual platform and reads the result
// back from its cells, cursor, call log and captured output. A case sets the screen mode and start
// row before the runtime starts, because the console takes its size and first row at that moment.
// RunProgram goes through to the end of the process, while StartedRuntime leaves the console open
// for direct writes and State checks. ScreenLines, RowText and startRow count rows from 0, but the
// console's State counts rows and columns from 1, so startRow 4 is row 5 there.
const char* const kBanner1 = kBannerLine1;
const char* const kBanner2 = kBannerLine2;

// The prompt as the converter holds it: in whole padded words, which the
// console's string write may read a word at a time.
constexpr PaddedText kPrompt("Value ");
// The descriptor points into kPrompt and does not copy it, so kPrompt must outlive it. Its length
// is that of the text, not of the padded words, which is why a typed 1 follows as "Value 1".
constexpr StringDescriptor kPromptText{static_cast<std::uint16_t>(kPrompt.kLength), kPrompt.bytes};

// Mode and cell buffer are set together, since start-up reads the one and the checks read the
// other. The vertical resolution follows from the rows at 16 lines each: 25 rows give 400, 43 give
// 688. It has to run before the runtime starts.
VirtualPlatform& AtTerminal(VirtualPlatform& vp, std::uint16_t columns = 80,
                            std::uint16_t rows = 25) {
  vp.ConsoleBoth();
  vp.mode.col = columns;
  vp.mode.row = rows;
  vp.mode.vres = static_cast<std::uint16_t>(rows * 16);
  vp.screen.Resize(columns, rows);
  return vp;
}

// Queues the keys and returns; they are read later by the line editor. An empty line queues Enter
// alone, which ends a session just as 0 does.
void TypeLine(VirtualPlatform& vp, const std::string& line) {
  vp.Type(line);
  vp.Key(EDIT_ENTER, SCAN_ENTER);
}

TEST(Screen, SessionIn80By25) {
  VirtualPlatform vp;
  AtTerminal(vp);
  vp.startRow = 3;
  TypeLine(vp, "255");
  TypeLine(vp, "0");
  const Outcome outcome = RunProgram(vp);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.output, "");
  const auto lines = vp.ScreenLines();
  EXPECT_EQ(lines[3], kBanner1);
  EXPECT_EQ(lines[4], kBanner2);
  EXPECT_EQ(lines[5], "Value 255");
  // 255 is less than 1024, so the K and M counts are both 0 with 255 left over, and FF is the same
  // value in hexadecimal.
  EXPECT_EQ(lines[6], " 255      0 K : 255      0 M : 255     FF");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "Value 0");
  EXPECT_EQ(lines[9], "");
  // Given back: the cursor visible with its start-up shape where output ended.
  EXPECT_EQ(vp.screen.Shape(), (CursorShape{6, 7, true}));
  EXPECT_EQ(vp.screen.CursorRow(), 9);
  EXPECT_EQ(vp.screen.CursorColumn(), 0);
  EXPECT_EQ(vp.screen.At(5, 0).attr, ATTR_NORMAL);
}

// The view is rows 0 to 23. Two banner lines, five entries of three rows each (prompt, result,
// blank) and the last prompt make 18 lines from row 20, so that prompt would stand on row 37. The
// line end after it needs row 38, which takes 15 scrolls to reach row 23 and brings the prompt to
// row 22.
TEST(Screen, ScrollsTheViewAtItsBottomAndLeavesTheLastRow) {
  VirtualPlatform vp;
  AtTerminal(vp);
  vp.startRow = 20;
  vp.screen.WriteCharStrAtt(reinterpret_cast<const std::uint8_t*>("KEEP"), 4, 0, 0, ATTR_NORMAL);
  for (int i = 1; i <= 5; ++i) TypeLine(vp, std::to_string(i));
  TypeLine(vp, "");
  RunProgram(vp);
  const auto lines = vp.ScreenLines();
  // The last entry's line end scrolled the view once more.
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[22], "Value");
  EXPECT_EQ(lines[21], "");
  EXPECT_EQ(lines[20], " 5      0 K : 5      0 M : 5     5");
  EXPECT_EQ(lines[19], "Value 5");
  EXPECT_EQ(lines[24], "") << "the key line is not part of the view";
  // Looks through every row, because KEEP must have left at the top and not just moved to another
  // row.
  for (const auto& line : lines) EXPECT_EQ(line.find("KEEP"), std::string::npos);
}

TEST(Screen, StartOnTheLastRowScrollsOnceAndStartsOnRow24) {
  VirtualPlatform vp;
  AtTerminal(vp);
  vp.startRow = 24;
  vp.screen.WriteCharStrAtt(reinterpret_cast<const std::uint8_t*>("old"), 3, 23, 0, ATTR_NORMAL);
  vp.screen.WriteCharStrAtt(reinterpret_cast<const std::uint8_t*>("last"), 4, 24, 0, ATTR_NORMAL);
  TypeLine(vp, "0");
  Runtime rt(vp, kProgramModules);
  // Process end can leave RuntimeStart as a ProcessExit exception. Catching it here keeps the
  // screen of this platform readable for the checks below.
  try {
    rt.startup.RuntimeStart();
  } catch (const ProcessExit&) {
  }
  const auto lines = vp.ScreenLines();
  // The banner's first line went on row 24 after one scroll, then the view
  // scrolled for each further line.
  EXPECT_EQ(lines[19], "old");
  EXPECT_EQ(lines[20], kBanner1);
  EXPECT_EQ(lines[21], kBanner2);
  EXPECT_EQ(lines[22], "Value 0");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], "") << "termination blanks the key line";
}

TEST(Screen, ModeThatCannotBeAdoptedIsResetAtTheFirstOutput) {
  struct Case {
    std::uint16_t columns, rows;
    std::uint16_t width, height;
    bool reset;
  };
  // In this table 40 or 80 columns with 25, 43 or 50 rows are kept. A mode with another width or
  // height, such as 80 by 24, falls back to 80 by 25 as a whole, not just in the value that does
  // not fit.
  for (const Case c :
       {Case{100, 30, 80, 25, true}, Case{80, 24, 80, 25, true}, Case{132, 43, 80, 25, true},
        Case{80, 25, 80, 25, false}, Case{80, 43, 80, 43, false}, Case{80, 50, 80, 50, false},
        Case{40, 25, 40, 25, false}, Case{40, 50, 40, 50, false}}) {
    VirtualPlatform vp;
    AtTerminal(vp, c.columns, c.rows);
    vp.startRow = 5;
    TypeLine(vp, "0");
    StartedRuntime rt(vp);
    EXPECT_EQ(rt->console.State().width, c.width);
    EXPECT_EQ(rt->console.State().height, c.height);
    // Counted from 1, the view ends one row above the bottom, for example at 24 of 25, which keeps
    // the last row free for the key line.
    EXPECT_EQ(rt->console.State().viewBottom, c.height - 1);
    // State already holds the size to come, while the flag says that the mode itself has still to
    // be set. The first WriteChar below does that.
    EXPECT_EQ(rt->console.State().resetPending, c.reset) << c.columns << "x" << c.rows;
    rt->console.WriteChar('A');
    EXPECT_EQ(vp.screen.Columns(), c.width);
    EXPECT_EQ(vp.screen.Rows(), c.height);
    // A reset begins again at the top, so the letter lands on row 0; a kept mode goes on at the
    // start row, 5.
    EXPECT_EQ(vp.ScreenLines()[c.reset ? 0 : 5], "A");
  }
}

TEST(Screen, ColourDisplayOfTypeOneAdoptsNeither43Nor50Rows) {
  VirtualPlatform vp;
  AtTerminal(vp, 80, 43);
  // The table above keeps this same 80 by 43 mode. The display type is the one thing changed here,
  // so the row count alone does not decide.
  vp.config.display = DISPLAY_COLOUR;
  StartedRuntime rt(vp);
  EXPECT_EQ(rt->console.State().height, 25);
  EXPECT_TRUE(rt->console.State().resetPending);
}

TEST(Screen, FullRowHoldsTheColumnOnePastTheWidth) {
  VirtualPlatform vp;
  AtTerminal(vp);
  StartedRuntime rt(vp);
  ConsoleDevice& console = rt->console;
  const std::string row(80, 'x');
  console.WriteString(StringDescriptor{80, reinterpret_cast<const std::uint8_t*>(row.data())});
  EXPECT_EQ(console.State().row, 1);
  // Column 81 means that the row is full and the move to the next one is still owed. Moving at
  // once would make the NewLine below leave a blank row behind.
  EXPECT_EQ(console.State().column, 81);
  console.NewLine();
  EXPECT_EQ(console.State().row, 2) << "a full row and a new line move down once";
  console.WriteString(StringDescriptor{80, reinterpret_cast<const std::uint8_t*>(row.data())});
  console.WriteChar('y');
  // The second full row left the cursor on row 2, column 81. Writing y first moves to row 3,
  // column 1, and then leaves the cursor on column 2.
  EXPECT_EQ(console.State().row, 3);
  EXPECT_EQ(console.State().column, 2);
  EXPECT_EQ(vp.ScreenLines()[2], "y");
}

TEST(Screen, ControlFunctions) {
  VirtualPlatform vp;
  AtTerminal(vp);
  vp.startRow = 4;
  StartedRuntime rt(vp);
  ConsoleDevice& console = rt->console;
  // Both helpers send one byte at a time through WriteChar, so nothing in this test depends on how
  // WriteString treats a whole string.
  auto write = [&](const std::string& text) {
    for (unsigned char c : text) console.WriteChar(c);
  };
  auto control = [&](std::initializer_list<std::uint8_t> codes) {
    for (std::uint8_t c : codes) console.WriteChar(c);
  };
  write("ab\x01");
  EXPECT_EQ(vp.ScreenLines()[4], "ab\x01") << "other control characters are glyphs";
  control({SCREEN_BELL});
  EXPECT_EQ(vp.beeps, 1);
  EXPECT_EQ(console.State().column, 4) << "the bell does not move";
  control({SCREEN_TAB});
  write("X");
  // Three glyphs leave the cursor on column 4, and the tab goes to the stop at column 9, so five
  // blanks stand before the X.
  EXPECT_EQ(vp.ScreenLines()[4], std::string("ab\x01") + "     X");
  control({SCREEN_LEFT, SCREEN_LEFT, SCREEN_RIGHT});
  // The X left the cursor on column 10; two steps left and one right give 9.
  EXPECT_EQ(console.State().column, 9);
  control({SCREEN_UP});
  EXPECT_EQ(console.State().row, 4);
  control({SCREEN_DOWN, SCREEN_DOWN});
  EXPECT_EQ(console.State().row, 6);
  control({SCREEN_VIEW_TOP});
  EXPECT_EQ(console.State().row, 1);
  EXPECT_EQ(console.State().column, 1);
  control({SCREEN_LEFT, SCREEN_UP});  // neither leaves the view
  EXPECT_EQ(console.State().row, 1);
  EXPECT_EQ(console.State().column, 1);
  control({SCREEN_CLEAR});
  for (int r = 0; r < 24; ++r) EXPECT_EQ(vp.ScreenLines()[r], "");
  write("12");
  control({SCREEN_LINE_FEED});
  write("3");
  EXPECT_EQ(vp.ScreenLines()[0], "12");
  // The 3 stands in the first column and not below the end of 12, so the line feed also returns to
  // the start of the row.
  EXPECT_EQ(vp.ScreenLines()[1], "3");
  EXPECT_TRUE(vp.screen.Shape() == (CursorShape{7, 7, false})) << "hidden while writing";
}

// A tab on the screen draws blanks up to the next stop, every eighth column;
// at the row's end the cursor holds the column one past the width, and a tab
// from there starts the next row and goes to its first stop.
TEST(Screen, TabDrawsBlanksToTheNextStop) {
  struct Case {
    std::uint16_t columns;
    std::size_t before;  // the x's written before the tab
    std::uint8_t row;
    std::uint8_t column;  // where the tab leaves the cursor, counted from 1
    std::string shown;    // the row, and the row below it, once "X" follows the tab
    std::string below;
  };
  const std::string x73(73, 'x'), x80(80, 'x'), x33(33, 'x'), x40(40, 'x');
  // With 7 characters the cursor is on column 8 and one blank reaches the stop at 9; with 8 it
  // already stands on that stop and goes a full eight on to 17. After 73 the next stop is 81, one
  // past the width, so the X drops to the row below. ScreenLines leaves off trailing blanks, hence
  // x73 without the blanks of the tab.
  const Case cases[] = {
      {80, 0, 5, 9, "        X", ""},          {80, 7, 5, 9, "xxxxxxx X", ""},
      {80, 8, 5, 17, "xxxxxxxx        X", ""}, {80, 73, 5, 81, x73, "X"},
      {80, 80, 6, 9, x80, "        X"},        {40, 33, 5, 41, x33, "X"},
      {40, 40, 6, 9, x40, "        X"},
  };
  for (const Case& c : cases) {
    VirtualPlatform vp;
    AtTerminal(vp, c.columns, 25);
    vp.startRow = 4;
    StartedRuntime rt(vp);
    ConsoleDevice& console = rt->console;
    for (std::size_t i = 0; i < c.before; ++i) console.WriteChar('x');
    console.WriteChar(SCREEN_TAB);
    const std::string where = std::to_string(c.columns) + " columns, " + std::to_string(c.before);
    EXPECT_EQ(console.State().row, c.row) << where;
    EXPECT_EQ(console.State().column, c.column) << where;
    // State has to be checked before this write, because at one past the width it is this glyph
    // that moves the cursor to the next row.
    console.WriteChar('X');
    EXPECT_EQ(vp.ScreenLines()[4], c.shown) << where;
    EXPECT_EQ(vp.ScreenLines()[5], c.below) << where;
  }
}

TEST(Screen, FastPathWritesAStringThatFitsInOneCall) {
  VirtualPlatform vp;
  AtTerminal(vp);
  StartedRuntime rt(vp);
  const std::string text = "no control characters";
  rt->console.WriteString(StringDescriptor{static_cast<std::uint16_t>(text.size()),
                                           reinterpret_cast<const std::uint8_t*>(text.data())});
  EXPECT_EQ(vp.ScreenLines()[0], text);
  // The 21 characters fit in the 80 columns of the row, so the cursor ends on column 22 of the
  // same row.
  EXPECT_EQ(rt->console.State().column, text.size() + 1);
}

TEST(Screen, FortyColumnsMoveAnItemThatDoesNotFit) {
  VirtualPlatform vp;
  AtTerminal(vp, 40, 25);
  TypeLine(vp, "1025");
  TypeLine(vp, "0");
  RunProgram(vp);
  const auto lines = vp.ScreenLines();
  // This text is longer than a row and is cut after 40 characters, unlike the number further down,
  // which moves as a whole.
  EXPECT_EQ(lines[0], "       Input value using <&H> prefix and");
  EXPECT_EQ(lines[1], " <&> suffix if HEX");
  EXPECT_EQ(lines[4], "Value 1025");
  // 1025 is 1 K with 1 left over, and 401 in hexadecimal. The row already holds 34 characters;
  // five blanks and 401 would make 42, so 401 goes to the next row unsplit.
  EXPECT_EQ(lines[5], " 1025      1 K : 1      0 M : 1025");
  EXPECT_EQ(lines[6], "401");
  EXPECT_EQ(lines[7], "");
}

TEST(Screen, KeyLineOnAndOff) {
  for (std::uint16_t columns : {std::uint16_t{80}, std::uint16_t{40}}) {
    VirtualPlatform vp;
    AtTerminal(vp, columns, 25);
    vp.Type("1");
    // The toggle is queued between the 1 and Enter, so ReadLine has to act on it in the middle of
    // a line and then carry on with that line.
    vp.Key(EDIT_KEY_LINE, SCAN_T);  // Ctrl+T
    StartedRuntime rt(vp);
    // Read the line up to the key line's toggle.
    vp.Key(EDIT_ENTER, SCAN_ENTER);
    rt->console.WriteString(kPromptText);
    rt->editor.ReadLine();
    const std::string on80 =
        "1       2       3       4       5       6       7       8       9       10      ";
    // Ten fields of eight cells fill 80 columns; 40 columns show the first five. The blanks at the
    // end count, so the comparison uses RowText, which keeps them.
    const std::string expected = columns == 80 ? on80 : on80.substr(0, 40);
    EXPECT_EQ(vp.screen.RowText(24), expected);
    EXPECT_EQ(vp.ScreenLines()[0], "Value 1") << "the input line does not change";
    rt->screen.ToggleKeyLine();
    EXPECT_EQ(vp.ScreenLines()[24], "");
  }
}

TEST(Screen, BreakShowsTheReportAndTheKeyPrompt) {
  VirtualPlatform vp;
  AtTerminal(vp);
  vp.Type("12");
  vp.Key(EDIT_BREAK, SCAN_C);  // Ctrl+C
  // This key is kept apart from the typed ones, so an empty laterKeys at the end proves that the
  // prompt was the one to take it.
  vp.LaterKey('x', SCAN_X);
  const Outcome outcome = RunProgram(vp);
  EXPECT_EQ(outcome.exitCode, 0);
  const auto lines = vp.ScreenLines();
  EXPECT_EQ(lines[2], "Value 12*Break*");
  EXPECT_EQ(lines[3], "Hit any key to return to system");
  EXPECT_EQ(lines[4], "");
  EXPECT_TRUE(vp.laterKeys.empty()) << "the key prompt took its key";
}

TEST(Screen, ErrorReportWaitsForAKeyOnlyWhenSomeoneWatches) {
  struct Case {
    bool inputRedirected, outputRedirected, prompt;
  };
  for (const Case c :
       {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
    VirtualPlatform vp;
    AtTerminal(vp);
    if (c.inputRedirected) vp.handles[STDIN_HANDLE] = VirtualHandle{HANDTYPE_PIPE, 0, false};
    if (c.outputRedirected) vp.handles[STDOUT_HANDLE] = VirtualHandle{HANDTYPE_FILE, 0, false};
    // A break ends the run with a report in every case.
    vp.input = std::string(1, EDIT_BREAK);
    // The break is supplied twice: the input string serves the case with redirected input, and the
    // key serves the two that read the keyboard.
    vp.Key(EDIT_BREAK, SCAN_C);
    vp.LaterKey('x', SCAN_X);
    RunProgram(vp);
    // The half-second sleep in the call log marks the path that prompts, so its absence shows that
    // the run ended without waiting.
    const bool waited =
        std::find(vp.calls.begin(), vp.calls.end(), "DosSleep(500)") != vp.calls.end();
    EXPECT_EQ(waited, c.prompt);
    // The report may go to the redirected output or to the screen, so both are searched as one
    // text.
    const std::string all = vp.Output() + [&] {
      std::string s;
      for (const auto& l : vp.ScreenLines()) s += l + "\n";
      return s;
    }();
    EXPECT_EQ(all.find("Hit any key") != std::string::npos, c.prompt);
  }
}

TEST(Screen, DetachedProcessEndsWithError68AtTheFirstScreenOutput) {
  VirtualPlatform vp;
  vp.hasScreen = false;
  vp.ConsoleBoth();
  const Outcome outcome = RunProgram(vp);
  // No key can be read without a screen: no key prompt, no wait.
  EXPECT_EQ(outcome.output, "\r\nError 68 occurred in module VALSCOPE at address " +
                                AddressOfCall(CALL_PRINT_BANNER_1) + "\r\n");
  EXPECT_EQ(std::find(vp.calls.begin(), vp.calls.end(), "DosSleep(500)"), vp.calls.end());
  EXPECT_EQ(outcome.exitCode, 0);
  // Without a screen of its own the process has to open a pop-up to show anything, and must end it
  // again; both calls are therefore looked for.
  EXPECT_NE(std::find(vp.calls.begin(), vp.calls.end(), "VioPopUp"), vp.calls.end());
  EXPECT_NE(std::find(vp.calls.begin(), vp.calls.end(), "VioEndPopUp"), vp.calls.end());
}

TEST(Screen, RedirectedOutputWithTheKeyboardEchoesOnTheScreen) {
  VirtualPlatform vp;
  AtTerminal(vp);
  vp.handles[STDOUT_HANDLE] = VirtualHandle{HANDTYPE_FILE, 0, false};
  vp.startRow = 2;
  TypeLine(vp, "255");
  TypeLine(vp, "0");
  const Outcome outcome = RunProgram(vp);
  // The file receives the typed entries after their prompts, so it reads like a terminal session.
  // The screen gets just the echo of the keys, one entry to a row from row 2 on.
  EXPECT_EQ(outcome.output, std::string(kBanner1) + "\r\n" + kBanner2 + "\r\nValue 255\r\n" +
                                " 255      0 K : 255      0 M : 255     FF\r\n\r\nValue 0\r\n");
  const auto lines = vp.ScreenLines();
  EXPECT_EQ(lines[2], "255");
  EXPECT_EQ(lines[3], "0");
  EXPECT_EQ(lines[4], "");
}

}  // namespace
}  // namespace valscope::test
