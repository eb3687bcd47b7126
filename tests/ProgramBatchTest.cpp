// The whole program with standard input and output redirected, on the
// virtual platform: the bytes of standard output and the exit code.
#include <gtest/gtest.h>

#include "tests/support/ConverterSource.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// Feeds scripted bytes to the whole converter and compares all its output with the banner followed
// by the expected dialogue of prompts, echoed entries, results and reports. A table of cases goes
// through one parameterised test; two separate tests cover an overlong line and text on the
// command line. A VirtualPlatform belongs to one run and needs its redirection and input set
// before RunProgram.
const std::string& kBanner = kBannerBytes;

// Shared tail of the three cases whose input stops before the line being read is ended.
std::string Error62() {
  return InputErrorReport(62);
}

struct BatchCase {
  const char* name;
  // A sized string, because an entry may hold a zero byte, where a char pointer would cut it off.
  std::string input;
  std::string expected;  // after the banner
};

// A failing case is named, not dumped as bytes.
void PrintTo(const BatchCase& c, std::ostream* out) {
  *out << c.name;
}

class Batch : public ::testing::TestWithParam<BatchCase> {};

TEST_P(Batch, WritesExactlyTheseBytes) {
  for (bool screen : {false, true}) {
    VirtualPlatform vp;
    vp.hasScreen = screen;  // detached or not, the bytes are the same
    vp.RedirectBoth();
    vp.input = GetParam().input;
    const Outcome outcome = RunProgram(vp);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, kBanner + GetParam().expected) << "screen " << screen;
    if (screen) {
      EXPECT_EQ(vp.ScreenLines()[0], "") << "nothing is drawn on the screen";
    }
  }
}

// Results split a value by 1024: 65535 is 63 K and 1023 over, since 63 * 1024 = 64512, and 0 M
// with 65535 over. Hex comes last, with -1 shown as 32 bits. The escape case splits its literal so
// that the 7 is not read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Program, Batch,
    ::testing::Values(
        BatchCase{"ValueThenZero", "255\r\n0\r\n",
                  "Value 255\r\n 255      0 K : 255      0 M : 255     FF\r\n\r\nValue 0\r\n"},
        BatchCase{"EmptyEntryEnds", "\r\n", "Value \r\n"},
        BatchCase{"LineFeedsAlone", "5\n-1\n0\n",
                  "Value 5\r\n 5      0 K : 5      0 M : 5     5\r\n\r\n"
                  "Value -1\r\n-1      0 K :-1      0 M :-1     FFFFFFFF\r\n\r\nValue 0\r\n"},
        BatchCase{"CarriageReturnsAlone", "&HFFFF&\r0\r",
                  "Value &HFFFF&\r\n 65535      63 K : 1023      0 M : 65535     FFFF\r\n\r\n"
                  "Value 0\r\n"},
        BatchCase{"ExtraTextIsRedone", "42,7\r\n0\r\n",
                  "Value 42,7\r\n\r\nRedo from start\r\nValue 0\r\n"},
        BatchCase{"ConversionErrorIsRedone", "99999999999\r\n0\r\n",
                  "Value 99999999999\r\n\r\n\r\nRedo from start\r\nValue 0\r\n"},
        BatchCase{"TabsBecomeBlanks", "1\t2\r\n0\r\n",
                  "Value 1       2\r\n 12      0 K : 12      0 M : 12     C\r\n\r\nValue 0\r\n"},
        BatchCase{"BackspaceDeletes", "123\b\r\n0\r\n",
                  "Value 12\r\n 12      0 K : 12      0 M : 12     C\r\n\r\nValue 0\r\n"},
        BatchCase{"EscapeErasesTheLine",
                  "999\x1b"
                  "7\r\n0\r\n",
                  "Value 7\r\n 7      0 K : 7      0 M : 7     7\r\n\r\nValue 0\r\n"},
        BatchCase{"ZeroByteIsTypedAs254", std::string("1\0\r\n0\r\n", 7),
                  "Value 1\xFE\r\n\r\nRedo from start\r\nValue 0\r\n"},
        BatchCase{"BreakByte", "12\x03", "Value *Break*"},
        BatchCase{
            "EndOfInputAfterAValue", "255\r\n",
            "Value 255\r\n 255      0 K : 255      0 M : 255     FF\r\n\r\nValue " + Error62()},
        BatchCase{"LastLineWithoutLineEndIsNotConverted", "0", "Value " + Error62()},
        BatchCase{"EmptyInput", "", "Value " + Error62()}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ProgramBatch, LongLineKeepsTheFirst240AndTheLast12Digits) {
  std::string digits;
  for (int i = 0; i < 300; ++i) digits.push_back(static_cast<char>('0' + (i + 1) % 10));
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = digits + "\r\n0\r\n";
  const Outcome outcome = RunProgram(vp);
  // Index i holds digit (i + 1) % 10, so the kept part runs to a 0 at index 239 and resumes with
  // the 9 at index 288. A plain cut at 252 digits would show at that seam.
  const std::string kept = digits.substr(0, 240) + digits.substr(288);
  EXPECT_EQ(outcome.output,
            kBanner + "Value " + kept + "\r\n\r\n\r\nRedo from start\r\nValue 0\r\n");
  EXPECT_EQ(vp.beeps, 3);
}

TEST(ProgramBatch, CommandLineIsIgnored) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  // The length 7 keeps the closing zero, which the pointer alone would drop.
  vp.image.environment += std::string("--help\0", 7);
  vp.input = "7\r\n0\r\n";
  const Outcome outcome = RunProgram(vp);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.output,
            kBanner + "Value 7\r\n 7      0 K : 7      0 M : 7     7\r\n\r\nValue 0\r\n");
}

}  // namespace
}  // namespace valscope::test
