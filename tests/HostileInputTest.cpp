// The built program fed what no user would type: binary garbage, zero bytes, a
// line of a million digits, a million blank lines, input cut off in the middle
// of a line or of an escape sequence, and standard handles that are /dev/null,
// /dev/full or not open at all. Each case checks the bytes the user sees, the
// exit code, and that the input after the last byte the program used is still
// there for the next reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ConverterSource.h"
#include "tests/support/HostileRunner.h"

namespace valscope::test {
namespace {

const std::string& kBanner = kBannerBytes;

std::string Report(int error) {
  return InputErrorReport(error);
}

const std::string kZeroEnds = "Value 0\r\n";
const std::string kRedoAfterTrap = "\r\n\r\n\r\nRedo from start\r\n";
const std::string kRedo = "\r\n\r\nRedo from start\r\n";

HostileResult RunValscope(const std::string& input, InputHandle in = InputHandle::File,
                          OutputHandle out = OutputHandle::Pipe) {
  return RunHostile(VALSCOPE_BINARY, HostileRequest{input, in, out});
}

// Ended by itself, with exit code 0 and nothing on standard error.
void ExpectCleanEnd(const HostileResult& run) {
  EXPECT_FALSE(run.status.timedOut) << "killed after " << kHostileTimeLimit.count() << " s";
  EXPECT_EQ(run.status.signal, 0);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.errors, "");
}

std::string Escaped(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text.push_back(static_cast<char>(c));
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", c);
      text += code;
    }
  }
  return text;
}

// Compares long byte strings and names the first difference instead of
// printing megabytes.
void ExpectSameBytes(const std::string& actual, const std::string& expected,
                     const std::string& what) {
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at < 24 ? 0 : at - 24;
  ADD_FAILURE() << what << ": " << actual.size() << " bytes, expected " << expected.size()
                << "; first difference at byte " << at << "\n  actual:   \""
                << Escaped(actual.substr(from, 64)) << "\"\n  expected: \""
                << Escaped(expected.substr(from, 64)) << "\"";
}

std::string Repeated(const std::string& text, std::size_t times) {
  std::string bytes;
  bytes.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) bytes += text;
  return bytes;
}

// A fixed pseudo-random digit string (the standard fixes mt19937's sequence).
std::string RandomDigits(std::size_t count) {
  std::mt19937 random(1984);
  std::string digits(count, '0');
  for (char& d : digits) d = static_cast<char>('0' + random() % 10);
  return digits;
}

std::string NumberItem(std::int64_t n) {
  return (n < 0 ? "-" : " ") + std::to_string(n < 0 ? -n : n) + " ";
}

// The line the converter prints for a value, worked out here on its own.
std::string ConversionLine(std::int32_t v) {
  char hex[12];
  std::snprintf(hex, sizeof hex, "%X", static_cast<std::uint32_t>(v));
  return NumberItem(v) + "    " + NumberItem(v / 1024) + "K :" + NumberItem(v % 1024) + "    " +
         NumberItem(v / 1048576) + "M :" + NumberItem(v % 1048576) + "    " + hex;
}

std::string OneValue(const std::string& echoed, std::int32_t value) {
  return "Value " + echoed + "\r\n" + ConversionLine(value) + "\r\n\r\n";
}

// Input whose whole outcome is known: the bytes written and what stays unread.
struct BytesCase {
  const char* name;
  std::string input;
  std::string expected;  // after the banner
  std::string unread;
};

// Small inputs also go through a pipe; the pipe's buffer takes all of them at
// once, so what the program leaves is still in it afterwards.
constexpr std::size_t kPipedUpTo = 4096;

class HostileBytes : public ::testing::TestWithParam<BytesCase> {};

void ExpectBytesCase(const BytesCase& c) {
  std::vector<InputHandle> handles{InputHandle::File};
  if (c.input.size() <= kPipedUpTo) handles.push_back(InputHandle::Pipe);
  for (InputHandle in : handles) {
    SCOPED_TRACE(in == InputHandle::File ? "input from a file" : "input from a pipe");
    const HostileResult run = RunValscope(c.input, in);
    ExpectCleanEnd(run);
    ExpectSameBytes(run.output, kBanner + c.expected, "standard output");
    ExpectSameBytes(run.unreadInput, c.unread, "unread input");
  }
}

TEST_P(HostileBytes, WritesTheseBytesAndLeavesTheRest) {
  ExpectBytesCase(GetParam());
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// A failing case is named, not dumped as bytes.
void PrintTo(const BytesCase& c, std::ostream* out) {
  *out << c.name;
}

const std::string kNul(1, '\0');
const std::string k254(1, '\xFE');

INSTANTIATE_TEST_SUITE_P(
    ZeroBytes, HostileBytes,
    ::testing::Values(
        BytesCase{"Alone", kNul + "\r\n0\r\nrest", "Value " + k254 + kRedo + kZeroEnds, "\nrest"},
        BytesCase{"InsideDigits", "1" + kNul + "2\r\n0\r\n",
                  "Value 1" + k254 + "2" + kRedo + kZeroEnds, "\n"},
        BytesCase{"A300ByteLineKeeps252", std::string(300, '\0') + "\r\n0\r\n",
                  "Value " + std::string(252, '\xFE') + kRedo + kZeroEnds, "\n"},
        BytesCase{"ToTheEndOfInput", std::string(65536, '\0'), "Value " + Report(62), ""}),
    CaseName<BytesCase>);

INSTANTIATE_TEST_SUITE_P(
    CutOff, HostileBytes,
    ::testing::Values(BytesCase{"InTheMiddleOfALine", "12", "Value " + Report(62), ""},
                      BytesCase{"AfterAValueInTheNextLine", "7\r\n12",
                                OneValue("7", 7) + "Value " + Report(62), ""},
                      BytesCase{"AfterEscape", "12\x1b", "Value " + Report(62), ""},
                      BytesCase{"AfterEscapeAndBracket", "12\x1b[", "Value " + Report(62), ""},
                      BytesCase{"InsideAnArrowSequence", "12\x1b[1;5", "Value " + Report(62), ""},
                      // Home puts 12 into the line; the end of input writes the line from
                      // the cursor on, and the 12 is still never converted.
                      BytesCase{"AfterHome", "12\v", "Value 12" + Report(62), ""}),
    CaseName<BytesCase>);

// Groups of 16 fill the line to 240 characters; later groups do not fit and
// are refused, and the last group goes in at the line end when it fits in
// the 15 places left. The inputs of megabytes are made when the test runs,
// not when the tests are listed, so that every test process does not pay for
// them.
TEST(HostileOversized, LongLinesAndManyBlankLines) {
  const std::string millionAndTwelve = RandomDigits(1000012);
  const std::string million = RandomDigits(1000000);
  const BytesCase cases[] = {
      {"MillionAndTwelveDigitsKeep240And12", millionAndTwelve + "\r\n0\r\nrest\n",
       "Value " + millionAndTwelve.substr(0, 240) + millionAndTwelve.substr(1000000) +
           kRedoAfterTrap + kZeroEnds,
       "\nrest\n"},
      {"MillionDigitsKeep240", million + "\r\n0\r\nrest\n",
       "Value " + million.substr(0, 240) + kRedoAfterTrap + kZeroEnds, "\nrest\n"},
      // The tab after two blanks fills to column 8, so each line holds nine
      // blanks: an empty entry, which ends the program at the first line.
      {"MillionBlankLinesEndAtTheFirst", Repeated("  \t \r\n", 1000000),
       "Value " + std::string(9, ' ') + "\r\n", "\n" + Repeated("  \t \r\n", 999999)},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectBytesCase(c);
  }
}

// Numbers padded with blanks and tabs on both sides, one a line, up to the end
// of the input. 150000 lines keep this case within a few seconds also when
// the program reads its input one byte per system call.
constexpr std::int32_t kNumberLines = 150000;

TEST(HostileBlankPadding, EveryPaddedNumberIsConvertedUntilTheEndOfInput) {
  std::string input;
  std::string expected = kBanner;
  for (std::int32_t value = 1; value <= kNumberLines; ++value) {
    const std::string digits = std::to_string(value);
    input += "  \t \t" + digits + "   \r\n";
    // Two blanks, a tab to column 8, a blank and a tab to column 16.
    expected += OneValue(std::string(16, ' ') + digits + "   ", value);
  }
  expected += "Value " + Report(62);

  const HostileResult run = RunValscope(input);
  ExpectCleanEnd(run);
  ExpectSameBytes(run.output, expected, "standard output");
  std::size_t conversions = 0;
  for (std::size_t at = 0; (at = run.output.find(" K :", at)) != std::string::npos; ++at) {
    ++conversions;
  }
  EXPECT_EQ(conversions, static_cast<std::size_t>(kNumberLines));
  EXPECT_EQ(run.unreadInput, "");
}

// What a run on garbage consists of: one entry per prompt, each answered with
// a conversion line or "Redo from start", and how the run ended.
enum class Answer { Conversion, Redo, RedoAfterTrap, EndOfRun };
enum class Ending { Normal, Break, Report62, Report68 };

struct Entry {
  std::string echo;
  Answer answer;
  std::string line;  // the conversion line
};

struct Transcript {
  std::vector<Entry> entries;  // the entries whose line was ended
  std::string lastEcho;        // of the line that was being read when the run ended
  std::optional<Ending> ending;
  std::string problem;  // where the output does not have this form
};

bool StartsWithAt(const std::string& text, std::size_t at, const std::string& part) {
  return text.compare(at, part.size(), part) == 0;
}

Transcript ReadTranscript(const std::string& output) {
  Transcript t;
  if (!StartsWithAt(output, 0, kBanner)) {
    t.problem = "no banner";
    return t;
  }
  for (std::size_t at = kBanner.size();;) {
    if (!StartsWithAt(output, at, "Value ")) {
      t.problem = "no prompt at byte " + std::to_string(at);
      return t;
    }
    at += 6;
    const std::size_t lineEnd = output.find("\r\n", at);
    if (lineEnd == std::string::npos) {
      const std::string rest = output.substr(at);
      const std::string brk = "*Break*";
      if (rest.size() >= brk.size() &&
          rest.compare(rest.size() - brk.size(), brk.size(), brk) == 0) {
        t.lastEcho = rest.substr(0, rest.size() - brk.size());
        t.ending = Ending::Break;
      } else {
        t.problem = "unended line at byte " + std::to_string(at);
      }
      return t;
    }
    const std::string echo = output.substr(at, lineEnd - at);
    at = lineEnd + 2;
    if (at == output.size()) {
      t.entries.push_back({echo, Answer::EndOfRun, {}});
      t.ending = Ending::Normal;
      return t;
    }
    static const std::pair<int, Ending> kReports[] = {{62, Ending::Report62},
                                                      {68, Ending::Report68}};
    for (const auto& [code, ending] : kReports) {
      if (output.compare(lineEnd, std::string::npos, Report(code)) == 0) {
        t.lastEcho = echo;
        t.ending = ending;
        return t;
      }
    }
    if (StartsWithAt(output, at, kRedoAfterTrap.substr(2))) {
      t.entries.push_back({echo, Answer::RedoAfterTrap, {}});
      at += kRedoAfterTrap.size() - 2;
    } else if (StartsWithAt(output, at, kRedo.substr(2))) {
      t.entries.push_back({echo, Answer::Redo, {}});
      at += kRedo.size() - 2;
    } else {
      const std::size_t blankLine = output.find("\r\n\r\n", at);
      if (blankLine == std::string::npos) {
        t.problem = "no answer at byte " + std::to_string(at);
        return t;
      }
      t.entries.push_back({echo, Answer::Conversion, output.substr(at, blankLine - at)});
      at = blankLine + 4;
    }
  }
}

// The first number of a conversion line, or nothing.
std::optional<std::int32_t> LeadingValue(const std::string& line) {
  if (line.size() < 2 || (line[0] != ' ' && line[0] != '-')) return std::nullopt;
  std::int64_t magnitude = 0;
  std::size_t i = 1;
  for (; i < line.size() && i < 12 && line[i] >= '0' && line[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (line[i] - '0');
  }
  if (i == 1 || i == line.size() || line[i] != ' ') return std::nullopt;
  const std::int64_t value = line[0] == '-' ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

// Redirected input ends a line at a carriage return, and at a line feed that
// does not follow one; the byte 3 is a break; the byte 20 asks for the key
// line, which a process without a screen cannot show (error 68).
bool EndsALine(const std::string& input, std::size_t i) {
  return input[i] == '\r' || (input[i] == '\n' && (i == 0 || input[i - 1] != '\r'));
}

bool StopsTheRun(char byte) {
  return byte == '\x03' || byte == '\x14';
}

struct GarbageCase {
  const char* name;
  std::uint32_t seed;
  std::string excluded;  // bytes left out of the random stream
  std::string lineEnd;   // written after every 1 to 40 random bytes; none when empty
  // Each line holds a byte that no number may hold and no byte that deletes
  // one: every line is answered with "Redo from start" and the run goes on to
  // the end of the input.
  bool everyLineFails;
};

constexpr std::size_t kGarbageSize = 65536;

std::string Garbage(const GarbageCase& c) {
  std::mt19937 random(c.seed);
  std::string bytes;
  std::size_t untilLineEnd = 1 + random() % 40;
  while (bytes.size() < kGarbageSize) {
    if (!c.lineEnd.empty() && --untilLineEnd == 0) {
      bytes += c.lineEnd;
      untilLineEnd = 1 + random() % 40;
      continue;
    }
    const char byte = static_cast<char>(random() >> 24);
    if (c.excluded.find(byte) == std::string::npos) bytes.push_back(byte);
  }
  bytes.resize(kGarbageSize);
  return bytes;
}

bool HasLineEnd(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (EndsALine(bytes, i)) return true;
  }
  return false;
}

void PrintTo(const GarbageCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileGarbage : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(HostileGarbage, EveryLineIsAnsweredAndTheRunEndsAtItsStop) {
  const std::string input = Garbage(GetParam());
  const HostileResult run = RunValscope(input);
  ExpectCleanEnd(run);

  const Transcript t = ReadTranscript(run.output);
  ASSERT_EQ(t.problem, "") << Escaped(run.output.substr(0, 2000));
  ASSERT_TRUE(t.ending.has_value());

  for (const Entry& entry : t.entries) {
    if (entry.answer == Answer::Conversion) {
      const std::optional<std::int32_t> value = LeadingValue(entry.line);
      ASSERT_TRUE(value.has_value()) << Escaped(entry.line);
      EXPECT_EQ(entry.line, ConversionLine(*value)) << "entry \"" << Escaped(entry.echo) << "\"";
    }
    bool foreign = false;  // a byte that no number may hold
    for (unsigned char c : entry.echo) foreign = foreign || c < 0x20 || c > 0x7E;
    if (foreign) {
      EXPECT_TRUE(entry.answer == Answer::Redo || entry.answer == Answer::RedoAfterTrap)
          << "entry \"" << Escaped(entry.echo) << "\"";
    }
  }

  // Where the program stopped reading tells which byte ended the run.
  ASSERT_LE(run.unreadInput.size(), input.size());
  const std::size_t consumed = input.size() - run.unreadInput.size();
  ASSERT_EQ(input.compare(consumed, std::string::npos, run.unreadInput), 0);
  ASSERT_GT(consumed, 0u);
  std::size_t lineEnds = 0;
  for (std::size_t i = 0; i < consumed; ++i) {
    if (EndsALine(input, i)) ++lineEnds;
    if (i + 1 < consumed) {
      EXPECT_FALSE(StopsTheRun(input[i])) << "read on past the byte at " << i;
    }
  }
  EXPECT_EQ(lineEnds, t.entries.size()) << "every line read is answered";
  const char last = input[consumed - 1];
  switch (*t.ending) {
    case Ending::Normal:
      EXPECT_TRUE(EndsALine(input, consumed - 1));
      break;
    case Ending::Break:
      EXPECT_EQ(last, '\x03');
      break;
    case Ending::Report68:
      EXPECT_EQ(last, '\x14');
      break;
    case Ending::Report62:
      EXPECT_EQ(consumed, input.size());
      break;
  }

  if (!HasLineEnd(input)) {
    // With no line end the run is decided by the first stop, or by the end.
    std::size_t stop = 0;
    while (stop < input.size() && !StopsTheRun(input[stop])) ++stop;
    EXPECT_EQ(consumed, stop < input.size() ? stop + 1 : input.size());
    EXPECT_TRUE(t.entries.empty());
  } else if (!GetParam().lineEnd.empty()) {
    std::size_t redone = 0;
    for (const Entry& entry : t.entries) {
      if (entry.answer == Answer::Redo || entry.answer == Answer::RedoAfterTrap) ++redone;
    }
    EXPECT_GT(redone, 0u) << "garbage lines are answered with Redo from start";
    if (GetParam().everyLineFails) {
      EXPECT_EQ(redone, t.entries.size());
      EXPECT_EQ(*t.ending, Ending::Report62);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Random64K, HostileGarbage,
    ::testing::Values(GarbageCase{"AnyBytes", 1, "", "", false},
                      GarbageCase{"ShortLinesWithoutStops", 2, "\x03\x14", "\r\n", false},
                      // No line ends but those given, no Backspace, Ctrl+E, Ctrl+U or Esc,
                      // and a Ctrl+A typed last on every line.
                      GarbageCase{"ShortLinesThatAllFail", 5, "\x03\x14\r\n\b\x05\x15\x1b",
                                  "\x01\r\n", true},
                      GarbageCase{"NoLineEnds", 3, "\r\n", "", false},
                      GarbageCase{"NoLineEndsNorStops", 4, "\r\n\x03\x14", "", false}),
    CaseName<GarbageCase>);

// Standard handles that are not what a program expects. The output is compared
// where it can be seen; the input file shows how far the program read.
struct HandleCase {
  const char* name;
  InputHandle in;
  OutputHandle out;
  std::string input;
  std::optional<std::string> expected;  // after the banner, when the output can be read
  std::string unread;
  // A failed write of standard output: the error named on standard error,
  // and exit code 1. Empty for a clean end.
  std::string writeError;
};

void PrintTo(const HandleCase& c, std::ostream* out) {
  *out << c.name;
}

class HostileHandles : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HostileHandles, EndNormallyOrWithTheirReport) {
  const HandleCase& c = GetParam();
  const HostileResult run = RunValscope(c.input, c.in, c.out);
  if (c.writeError.empty()) {
    ExpectCleanEnd(run);
  } else {
    EXPECT_FALSE(run.status.timedOut);
    EXPECT_EQ(run.status.signal, 0);
    EXPECT_EQ(run.status.code, 1) << "a lost output is no success";
    EXPECT_EQ(run.errors, "valscope: write error: " + c.writeError + "\n");
  }
  if (c.expected.has_value()) {
    EXPECT_EQ(run.output, kBanner + *c.expected);
  }
  if (c.in == InputHandle::File) {
    EXPECT_EQ(run.unreadInput, c.unread);
  }
}

const std::string kFiveThenZero = "5\r\n0\r\nrest";
const std::string kNoSpace = "No space left on device";
const std::string kNotOpen = "Bad file descriptor";

INSTANTIATE_TEST_SUITE_P(
    Handles, HostileHandles,
    ::testing::Values(
        // Without a terminal, /dev/null counts as the console's keyboard,
        // which cannot be read.
        HandleCase{"DevNullInputToFile", InputHandle::DevNull, OutputHandle::File, "",
                   "Value " + Report(68), "", ""},
        HandleCase{"DevNullInputToPipe", InputHandle::DevNull, OutputHandle::Pipe, "",
                   "Value " + Report(68), "", ""},
        // A handle that cannot be queried counts as redirected, and reading
        // it is the end of the input.
        HandleCase{"ClosedInput", InputHandle::Closed, OutputHandle::Pipe, "",
                   "Value " + Report(62), "", ""},
        // A failed write ends the run at once, before any input is used: the
        // whole input is left for the next reader.
        HandleCase{"DevFullOutputNormalEnd", InputHandle::File, OutputHandle::DevFull,
                   kFiveThenZero, std::nullopt, kFiveThenZero, kNoSpace},
        HandleCase{"DevFullOutputEndOfInput", InputHandle::File, OutputHandle::DevFull, "5\r\n",
                   std::nullopt, "5\r\n", kNoSpace},
        HandleCase{"DevFullOutputBreak", InputHandle::File, OutputHandle::DevFull, "12\x03rest",
                   std::nullopt, "12\x03rest", kNoSpace},
        HandleCase{"DevFullOutputDevNullInput", InputHandle::DevNull, OutputHandle::DevFull, "",
                   std::nullopt, "", kNoSpace},
        HandleCase{"ClosedOutputNormalEnd", InputHandle::File, OutputHandle::Closed, kFiveThenZero,
                   std::nullopt, kFiveThenZero, kNotOpen},
        HandleCase{"ClosedOutputEndOfInput", InputHandle::File, OutputHandle::Closed, "5\r\n",
                   std::nullopt, "5\r\n", kNotOpen},
        HandleCase{"BothClosed", InputHandle::Closed, OutputHandle::Closed, "", std::nullopt, "",
                   kNotOpen}),
    CaseName<HandleCase>);

}  // namespace
}  // namespace valscope::test
