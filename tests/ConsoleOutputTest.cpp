// The console device with standard output redirected: the bytes each
// character becomes, the stdout column, where characters go while the line
// editor or the key line is busy, the end of an entry line and the report's
// new line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/input/EditCodes.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// One character written from a given stdout column. Columns count from 1; 0 occurs only when the
// 8-bit column wraps past 255.
struct CharCase {
  std::uint8_t startColumn;
  std::uint8_t c;
  std::string bytes;
  std::uint8_t column;  // stdout column afterwards
};

// Tab stops lie at columns 1, 9 and 17, so a tab moves from 8 to 9 but from 9 a full eight columns
// to 17. Line feed and carriage return both become the pair CR LF, character 0 writes nothing, and
// bell and backspace each count as one column forward.
TEST(ConsoleOutputChar, WritesTheBytesAndMovesTheStdoutColumn) {
  const std::vector<CharCase> cases = {
      {5, 0, "", 5},
      {1, SCREEN_BELL, "\x07", 2},
      {8, SCREEN_TAB, "\t", 9},
      {9, SCREEN_TAB, "\t", 17},
      {1, SCREEN_TAB, "\t", 9},
      {16, SCREEN_TAB, "\t", 17},
      {5, SCREEN_LINE_FEED, "\r\n", 1},
      {5, SCREEN_CARRIAGE_RETURN, "\r\n", 1},
      {5, SCREEN_VIEW_TOP, "\x0b", 1},
      {5, SCREEN_CLEAR, "\x0c", 1},
      {3, SCREEN_BACKSPACE, "\x08", 4},
      {3, CHAR_ESC, "\x1b", 4},  // no control function
      {3, RAW_PREFIX, "\xFF", 4},
      {255, 'A', "A", 0},
      {0, SCREEN_TAB, "\t", 1},  // after the wrap to 0
  };
  for (const CharCase& c : cases) {
    // Each case gets its own platform and runtime, so no output, column or beep count carries over
    // from the case before.
    VirtualPlatform vp;
    vp.RedirectBoth();
    StartedRuntime rt(vp);
    // The output is compared with the case's bytes alone, so this move must leave none of its own
    // behind.
    MoveStdoutColumnTo(rt.rt(), vp, c.startColumn);
    rt->console.WriteChar(c.c);
    EXPECT_EQ(vp.Output(), c.bytes) << "character " << int{c.c};
    EXPECT_EQ(rt->console.State().stdoutColumn, c.column) << "character " << int{c.c};
    EXPECT_EQ(vp.beeps, 0) << "redirected output makes no sound";
  }
}

// Characters written with extra console flags set on top of both redirections.
struct DestinationCase {
  // Also becomes the suffix of the generated test's name, so it must be unique and hold only
  // characters that googletest accepts there.
  const char* name;
  std::uint8_t flags;
  std::string chars;
  std::string bytes;
  std::uint8_t column;
};

// Googletest finds this by argument-dependent lookup and shows the case by its name instead of
// dumping the bytes of the struct.
void PrintTo(const DestinationCase& c, std::ostream* out) {
  *out << c.name;
}

// Sets the flags through the operations that set them in a run.
void SetFlags(ConsoleDevice& console, std::uint8_t flags) {
  // A flag without a branch here would stay unset, and the exact comparison of the flags in the
  // test would then stop the case.
  if (flags & EditorEcho) console.SetEditorEcho(true);
  if (flags & EditorRaw) console.SetEditorRaw(true);
  if (flags & KeyLineBusy) console.BeginKeyLine();
}

class ConsoleOutputDestination : public ::testing::TestWithParam<DestinationCase> {};

// The expected column tells dropped characters from written ones: it starts at 1, so two written
// characters leave it at 3, while suppressed ones leave it at 1.
TEST_P(ConsoleOutputDestination, WritesOnlyWhereTheFlagsSay) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  StartedRuntime rt(vp);
  SetFlags(rt->console, GetParam().flags);
  // Compares the whole flag byte, so a setter that also changed another flag, or cleared a
  // redirection, is caught before any output is judged.
  ASSERT_EQ(rt->console.State().flags, InputRedirected | OutputRedirected | GetParam().flags);
  for (char c : GetParam().chars) rt->console.WriteChar(static_cast<std::uint8_t>(c));
  EXPECT_EQ(vp.Output(), GetParam().bytes);
  EXPECT_EQ(rt->console.State().stdoutColumn, GetParam().column);
  EXPECT_EQ(vp.ScreenLines()[0], "") << "nothing reaches the screen";
}

// In raw mode a prefix is held until the next character decides its meaning: a pair gives one byte
// 255 and column 2, a lone one gives nothing. The literal before "A" is split because A is a
// hexadecimal digit and would otherwise be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Flags, ConsoleOutputDestination,
    ::testing::Values(DestinationCase{"Plain", 0, "ab", "ab", 3},
                      DestinationCase{"EditorEchoWithRedirectedInput", EditorEcho, "ab", "", 1},
                      DestinationCase{"KeyLineBusy", KeyLineBusy, "ab", "", 1},
                      DestinationCase{"RawPrefixPairIsTheCharacter", EditorRaw, "\xFF\xFF", "\xFF",
                                      2},
                      DestinationCase{"RawPrefixThenCode", EditorRaw,
                                      "\xFF"
                                      "A",
                                      "A", 2},
                      DestinationCase{"RawLonePrefixWritesNothing", EditorRaw, "\xFF", "", 1},
                      DestinationCase{"RawCarriageReturn", EditorRaw, "a\r", "a\r\n", 1},
                      DestinationCase{"PrefixOnlyInRawMode", 0, "\xFF", "\xFF", 2}),
    [](const auto& p) { return std::string(p.param.name); });

// The count limits characters of the source, not bytes of output: all four characters of the text
// give five bytes, as the final carriage return becomes CR LF. A count of 0 must write nothing.
TEST(ConsoleOutputString, WritesAllOrTheFirstCharacters) {
  enum class Op { String, Prefix, Bytes };
  struct Case {
    Op op;
    std::uint16_t count;
    std::string bytes;
  };
  const std::string text = "a\tb\r";
  // The descriptor only points into text, which therefore has to stay alive and unchanged through
  // all the cases.
  const StringDescriptor s{4, reinterpret_cast<const std::uint8_t*>(text.data())};
  const std::vector<Case> cases = {
      {Op::String, 4, "a\tb\r\n"}, {Op::Prefix, 2, "a\t"}, {Op::Prefix, 0, ""},
      {Op::Bytes, 3, "a\tb"},      {Op::Bytes, 0, ""},
  };
  for (const Case& c : cases) {
    VirtualPlatform vp;
    vp.RedirectBoth();
    StartedRuntime rt(vp);
    switch (c.op) {
      // The whole string is written here, so the case's count serves only the failure message.
      case Op::String:
        rt->console.WriteString(s);
        break;
      case Op::Prefix:
        rt->console.WriteString(s, c.count);
        break;
      case Op::Bytes:
        rt->console.WriteBytes(s.text, c.count);
        break;
    }
    EXPECT_EQ(vp.Output(), c.bytes)
        << "operation " << static_cast<int>(c.op) << " count " << c.count;
  }
}

// Follows the column past its 8-bit range: 255 characters from column 1 would reach 256, which is
// stored as 0.
TEST(ConsoleOutputColumn, StdoutColumnWrapsAndTheNextItemStartsANewLine) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  StartedRuntime rt(vp);
  const std::string line(255, 'a');
  rt->console.WriteString(
      StringDescriptor{255, reinterpret_cast<const std::uint8_t*>(line.data())});
  EXPECT_EQ(rt->console.State().stdoutColumn, 0);
  // GetColumn counts from 0, one less than the stored column, so the stored 0 comes back as 255.
  EXPECT_EQ(rt->console.GetColumn(), 255);

  const std::string item = "x";
  // Column 255 plus length 1 is 256, more than any 8-bit width, so FitItem breaks the line before
  // the x. The second CR LF comes from SEP_END.
  rt->print.PrintItem(MakePrintCode(TYPE_STRING, SEP_END),
                      StringDescriptor{1, reinterpret_cast<const std::uint8_t*>(item.data())});
  EXPECT_EQ(vp.Output(), line + "\r\nx\r\n");
}

TEST(ConsoleOutputColumn, GetColumnFollowsTheRedirection) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  StartedRuntime rt(vp);
  // The screen and stdout positions are set to different columns, 10 and 4, so the zero-based
  // results 9 and 3 show which of them was read.
  rt->console.SetPosition({1, 10});
  MoveStdoutColumnTo(rt.rt(), vp, 4);
  EXPECT_EQ(rt->console.GetColumn(), 3);
  EXPECT_EQ(rt->console.GetScreenColumn(), 9);
  // Only the output redirection is dropped; GetColumn must then switch to the screen's column
  // without any character being written.
  rt->console.SetRedirection(true, false);
  EXPECT_EQ(rt->console.GetColumn(), 9);
  EXPECT_EQ(rt->console.GetScreenColumn(), 9);
}

TEST(ConsoleOutputEndInputLine, OneLineEndOnTheOutputAndOneOnTheScreenForTheKeyboard) {
  struct Case {
    bool inputRedirected;
    int screenRows;  // rows the screen position moves down
  };
  for (const Case c : {Case{true, 0}, Case{false, 1}}) {
    VirtualPlatform vp;
    vp.RedirectBoth();
    // Standard input becomes a device while the output stays redirected. The handle is replaced
    // before the runtime starts, and the assertion below confirms that the start-up took it as not
    // redirected.
    if (!c.inputRedirected)
      vp.handles[STDIN_HANDLE] = {HANDTYPE_DEVICE, DEVATTR_STDIN | DEVATTR_STDOUT, false};
    StartedRuntime rt(vp);
    const ConsoleState& st = rt->console.State();
    ASSERT_EQ(st.Has(InputRedirected), c.inputRedirected);
    MoveStdoutColumnTo(rt.rt(), vp, 7);
    // st refers to the live state, so the row has to be copied before the call for the difference
    // below to mean anything.
    const int row = st.row;
    // With keyboard input the screen needs a line end of its own besides the one on the redirected
    // output, yet the output must still receive just one CR LF.
    rt->console.ConsoleEndInputLine();
    EXPECT_EQ(vp.Output(), "\r\n") << "input redirected " << c.inputRedirected;
    EXPECT_EQ(st.stdoutColumn, 1);
    EXPECT_EQ(st.row - row, c.screenRows);
    EXPECT_TRUE(st.Has(OutputRedirected)) << "the flag is back after the screen's line end";
  }
}

// Covers a row inside the view, its bottom row, and the last screen row, from which the position
// is brought back to the view's bottom.
TEST(ConsoleOutputReport, ReportNewLineMovesToTheNextRowWithoutScrolling) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  StartedRuntime rt(vp);
  const ConsoleState& st = rt->console.State();
  struct Case {
    std::uint8_t row, after;
  };
  // The rows are copied out of the state here, before the loop starts moving the position.
  const std::vector<Case> cases = {
      {3, 4},
      {st.viewBottom, st.viewBottom},
      {st.height, st.viewBottom},
  };
  for (const Case& c : cases) {
    // All cases share one runtime, so the output is emptied and the position set anew for each.
    vp.ClearOutput();
    rt->console.SetPosition({c.row, 10});
    rt->errors.WriteReportNewLine();
    EXPECT_EQ(vp.Output(), "\r\n");
    EXPECT_EQ(st.row, c.after) << "from row " << int{c.row};
    EXPECT_EQ(st.column, 1);
  }
  // The recorded calls are matched by their beginning, so a scroll counts whatever text follows
  // the name; one check after the loop covers every case.
  EXPECT_EQ(
      std::count_if(vp.calls.begin(), vp.calls.end(),
                    [](const std::string& call) { return call.rfind("VioScrollUp", 0) == 0; }),
      0);
}

}  // namespace
}  // namespace valscope::test
