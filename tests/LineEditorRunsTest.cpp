// The line editor reads redirected input in runs, and a line that comes
// whole in one run is taken at once; whatever the runs, the lines, the
// output, the beeps and the ending must be the ones that a byte a read gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// Redirected standard input one byte a read: no line ever comes whole.
class OneByteReads final : public VirtualPlatform {
 protected:
  std::uint16_t ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                           std::uint16_t& read) override {
    return VirtualPlatform::ReadHandle(handle, buffer, std::min<std::uint16_t>(length, 1), read);
  }
};

// Redirected standard input as much as asked a read, past control characters
// too: a run that holds a line end need not end there.
class LongReads final : public VirtualPlatform {
 protected:
  std::uint16_t ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                           std::uint16_t& read) override {
    read = 0;
    if (handle != STDIN_HANDLE) return ERROR_INVALID_HANDLE;
    read = static_cast<std::uint16_t>(std::min<std::size_t>(length, input.size() - used_));
    std::memcpy(buffer, input.data() + used_, read);
    used_ += read;
    return NO_ERROR;
  }

 private:
  std::size_t used_ = 0;
};

struct Reading {
  std::vector<std::string> lines;
  std::string output;
  int beeps = 0;
  std::uint16_t exitCode = 0;
  std::uint16_t error = 0;
};

// Every line of the input, until the break or the end of the input ends the run.
Reading ReadAll(VirtualPlatform& vp, const std::string& input) {
  vp.RedirectBoth();
  vp.input = input;
  StartedRuntime rt(vp);
  Reading reading;
  reading.exitCode = ExitCodeOf([&] {
    for (;;) {
      rt->editor.ReadLine();
      reading.lines.emplace_back(reinterpret_cast<const char*>(rt->editor.Line()),
                                 rt->editor.Length());
    }
  });
  reading.output = vp.Output();
  reading.beeps = vp.beeps;
  reading.error = rt->frame.currentError;
  return reading;
}

std::string Digits(std::size_t n) {
  std::string digits;
  for (std::size_t i = 0; i < n; ++i) digits.push_back(static_cast<char>('0' + (i + 1) % 10));
  return digits;
}

struct RunCase {
  const char* name;
  std::string input;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

class LineEditorRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(LineEditorRuns, AnyRunsReadAsOneByteAReadDoes) {
  OneByteReads single;
  const Reading expected = ReadAll(single, GetParam().input);
  VirtualPlatform runs;
  LongReads longRuns;
  for (VirtualPlatform* vp : std::initializer_list<VirtualPlatform*>{&runs, &longRuns}) {
    const Reading got = ReadAll(*vp, GetParam().input);
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.beeps, expected.beeps);
    EXPECT_EQ(got.exitCode, expected.exitCode);
    EXPECT_EQ(got.error, expected.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineEditorRuns,
    ::testing::Values(RunCase{"NumbersWithEachLineEnd",
                              "1737400095\r\n173850488\n&H5FA27A66&\r-12\r"},
                      RunCase{"EmptyLines", "\r\n\n\r\r\n\n"},
                      RunCase{"LineFeedsAlone", "1\n\n2\n"}, RunCase{"BlanksOnly", "   \r \t \n"},
                      RunCase{"LongestLine", Digits(255) + "\r1\r"},
                      RunCase{"OneTooLong", Digits(256) + "\r1\r"},
                      RunCase{"FarTooLong", Digits(300) + "\n" + Digits(600) + "\r\n1\r"},
                      RunCase{"HighBytesAndTheRawPrefix", "a\xff\xfe\x7f b\r\xff\xff\n"},
                      RunCase{"TypedControlCharacters",
                              "a\x01"
                              "b\r\x1a\n"},
                      RunCase{"ZeroByte", std::string("1\0"
                                                      "2\r",
                                                      4)},
                      RunCase{"EditedLines",
                              "12\b3\t4\x1b"
                              "56\r1\r\n\b2\r\x0b"
                              "9\r"},
                      RunCase{"CarriageReturnThenLineFeedAfterAnEdit", "1\b\r\n2\r"},
                      RunCase{"BreakByte", "12\r34\x03"}, RunCase{"InputEndsInsideALine", "12\r34"},
                      RunCase{"InputEndsAfterALineEnd", "12\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace valscope::test
