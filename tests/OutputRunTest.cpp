// Redirected output goes in runs: a string item, an echoed group, a line end
// in one DosWrite. A run must give exactly the bytes and the stdout column
// that its characters give when they are written one at a time, and the
// print statement must lay out its items on redirected output as it lays
// them out on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/PaddedRun.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

StringDescriptor Text(const std::string& s) {
  return StringDescriptor{static_cast<std::uint16_t>(s.size()),
                          reinterpret_cast<const std::uint8_t*>(s.data())};
}

struct RunCase {
  const char* name;
  std::string text;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

std::string WithByteAt(std::size_t size, std::size_t at, char c) {
  std::string s(size, 'r');
  s[at] = c;
  return s;
}

std::string AllBytes() {
  std::string s;
  for (int c = 255; c >= 0; --c) s.push_back(static_cast<char>(c));
  return s;
}

class OutputRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(OutputRun, GivesTheBytesAndColumnOfItsCharactersOneByOne) {
  const std::string& text = GetParam().text;
  // Column 250 lets the stdout column wrap past 255 inside the run.
  for (const std::uint8_t start : {std::uint8_t{1}, std::uint8_t{7}, std::uint8_t{250}}) {
    VirtualPlatform runVp, charVp;
    runVp.RedirectBoth();
    charVp.RedirectBoth();
    StartedRuntime run(runVp), chars(charVp);
    MoveStdoutColumnTo(run.rt(), runVp, start);
    MoveStdoutColumnTo(chars.rt(), charVp, start);

    run->console.WriteString(Text(text));
    for (const char c : text) chars->console.WriteChar(static_cast<std::uint8_t>(c));

    EXPECT_EQ(runVp.Output(), charVp.Output()) << "from column " << int{start};
    EXPECT_EQ(run->console.State().stdoutColumn, chars->console.State().stdoutColumn)
        << "from column " << int{start};
    EXPECT_EQ(run->console.GetColumn(), chars->console.GetColumn()) << "from column " << int{start};
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OutputRun,
    ::testing::Values(RunCase{"Empty", ""}, RunCase{"PlainText", "Value 1737400095"},
                      RunCase{"HighBytes", "\x80\xB0\xDB\xFE\xFF"},
                      RunCase{"Tabs", "a\tbc\t\tdefghijkl\t"},
                      RunCase{"LineEnds", "one\rtwo\nthree\r\n"},
                      RunCase{"ZeroBytes", std::string("a\0b\0\0c", 6)},
                      RunCase{"OtherControls", "\x07\x08\x0b\x0c\x1b x"},
                      RunCase{"EveryByte", AllBytes()},
                      RunCase{"ExactlyOneRun", std::string(512, 'r')},
                      RunCase{"OneMoreThanARun", std::string(513, 'r')},
                      RunCase{"SeveralRuns", std::string(1300, 'r')},
                      RunCase{"TabAtTheRunEdge", WithByteAt(700, 511, '\t')},
                      RunCase{"LineEndAfterTheRunEdge", WithByteAt(700, 512, '\r')},
                      RunCase{"ZeroAtTheRunEdge", WithByteAt(1100, 512, '\0')}));

// One print item and the separator after it.
struct Item {
  Separator separator;
  std::string text;  // for a string item
  NumericValue number = NumericValue::OfInteger(0);
  bool isNumber = false;
};

Item Str(std::string text, Separator separator) {
  return Item{separator, std::move(text)};
}
Item Num(NumericValue value, Separator separator) {
  return Item{separator, {}, value, true};
}

void Print(Runtime& rt, const Item& item) {
  if (item.isNumber) {
    rt.print.PrintItem(MakePrintCode(item.number.type, item.separator), item.number);
  } else {
    const StringDescriptor s = Text(item.text);
    rt.print.PrintItem(MakePrintCode(TYPE_STRING, item.separator), s);
  }
}

// The redirected bytes as lines, without the CR LF at their ends.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output.compare(i, 2, "\r\n") == 0) {
      lines.emplace_back();
      ++i;
    } else {
      lines.back().push_back(output[i]);
    }
  }
  return lines;
}

std::string WithoutTrailingBlanks(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Items that neither fill a row exactly nor hold control characters, so that
// the screen, which wraps at its width and acts on controls, shows the same
// text as redirected output.
TEST(OutputRunPrint, RedirectedOutputLaysOutItemsAsTheScreenDoes) {
  const std::vector<Item> items = {
      Str("Value ", SEP_SEMICOLON),
      Num(NumericValue::OfLong(1737400095), SEP_SEMICOLON),
      Str("K : ", SEP_SEMICOLON),
      Num(NumericValue::OfInteger(-1025), SEP_COMMA),
      Num(NumericValue::OfSingle(2.5f), SEP_COMMA),
      Num(NumericValue::OfDouble(-1.0 / 3.0), SEP_END),
      Str("zones", SEP_COMMA),
      Str("", SEP_COMMA),
      Num(NumericValue::OfLong(-2147483647 - 1), SEP_SEMICOLON),
      Str(std::string(30, 'f'), SEP_SEMICOLON),  // does not fit in what is left
      Num(NumericValue::OfDouble(1e300), SEP_SEMICOLON),
      Str(std::string(20, 'g'), SEP_END),
      Str("last", SEP_SEMICOLON),
  };
  constexpr std::uint16_t kWidth = 40;

  VirtualPlatform screenVp, fileVp;
  screenVp.ConsoleBoth();
  screenVp.mode.col = kWidth;
  screenVp.screen.Resize(kWidth, 25);
  screenVp.startRow = 1;
  fileVp.RedirectBoth();
  fileVp.mode.col = kWidth;
  StartedRuntime screen(screenVp), file(fileVp);
  ASSERT_EQ(file->console.GetWidth(), kWidth);
  const std::uint8_t screenRow = screen->console.State().row;

  for (std::size_t i = 0; i < items.size(); ++i) {
    Print(screen.rt(), items[i]);
    Print(file.rt(), items[i]);
    EXPECT_EQ(file->console.GetColumn(), screen->console.GetColumn()) << "after item " << i;
  }

  const std::vector<std::string> fileLines = OutputLines(fileVp.Output());
  const std::vector<std::string> screenLines = screenVp.ScreenLines();
  ASSERT_LE(screenRow - 1 + fileLines.size(), screenLines.size());
  for (std::size_t i = 0; i < fileLines.size(); ++i) {
    EXPECT_EQ(WithoutTrailingBlanks(fileLines[i]),
              WithoutTrailingBlanks(screenLines[screenRow - 1 + i]))
        << "line " << i;
  }
}

// The tests' machine collects redirected output in an output block through
// the services' inline write front, as the program does: runs of every kind
// across the block's end, and read in the middle, arrive whole and in order.
TEST(OutputRunBlock, RunsAcrossTheBlocksEndArriveWholeAndInOrder) {
  const std::size_t lengths[] = {1,  kPaddedRunMax,
                                 5,  CollectedOutput::kCapacity - 30,
                                 40, kShortCopyMax,
                                 0,  CollectedOutput::kCapacity,
                                 3,  2 * CollectedOutput::kCapacity + 7};
  alignas(16) char source[3 * CollectedOutput::kCapacity];
  for (std::size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<char>('!' + i % 90);
  for (const bool padded : {false, true}) {
    VirtualPlatform vp;
    vp.RedirectBoth();
    std::string expected, read;
    char mark = 'A';
    for (const std::size_t n : lengths) {
      source[0] = mark++;
      std::uint16_t written = 0;
      const auto length = static_cast<std::uint16_t>(n);
      if (padded && n <= kPaddedRunMax) {
        vp.DosWrite(STDOUT_HANDLE, LoadPaddedRun(source), source, length, written);
      } else {
        vp.DosWrite(STDOUT_HANDLE, source, length, written);
      }
      ASSERT_EQ(written, n);
      expected.append(source, n);
      if (n == 3) read = vp.Output();
    }
    EXPECT_EQ(read, expected.substr(0, read.size())) << "read in the middle";
    EXPECT_TRUE(vp.Output() == expected) << (padded ? "padded" : "plain") << " runs";
  }
}

}  // namespace
}  // namespace valscope::test
