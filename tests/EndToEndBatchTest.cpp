// The built program run as a child process with standard input and output on
// real pipes, files and /dev/null, and no terminal: the bytes it writes, what
// it leaves of its input, the handles it closes and its exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ConverterSource.h"
#include "tests/support/ProcessRunner.h"

namespace valscope::test {
namespace {

// The expected texts in the tables below leave the banner out; the tests that compare a whole
// output put it in front.
const std::string& kBanner = kBannerBytes;

// Goes straight after "Value " in an expected text, since the report starts on the line of the
// prompt still waiting for its entry.
std::string Report(int error) {
  return InputErrorReport(error);
}

RunResult RunValscope(const RunRequest& request) {
  return RunChild(VALSCOPE_BINARY, request);
}

RunResult RunValscope(const std::string& input) {
  RunRequest request;
  request.input = input;
  return RunValscope(request);
}

std::string Describe(const RunResult& run) {
  return "exit " + std::to_string(run.status.code) + ", signal " +
         std::to_string(run.status.signal) + (run.status.timedOut ? ", timed out" : "") +
         ", stderr \"" + run.errors + "\"";
}

// A whole run that ends by itself with exit code 0 and writes nothing to stderr.
void ExpectCleanEnd(const RunResult& run) {
  // These checks don't stop the test, so the caller still compares the output of a failed run.
  // Exit code 0 also holds for runs that end with an error report or a break.
  EXPECT_FALSE(run.status.timedOut);
  EXPECT_EQ(run.status.code, 0) << Describe(run);
  EXPECT_EQ(run.errors, "");
}

// The digit at place i, counted from 1, is i modulo 10: Digits(12) is "123456789012". A wrong cut
// in a long line therefore shows in the digits around it.
std::string Digits(int count) {
  std::string digits;
  for (int i = 1; i <= count; ++i) digits.push_back(static_cast<char>('0' + i % 10));
  return digits;
}

struct HandleKinds {
  InputKind input;
  OutputKind output;
  const char* text;
};

const HandleKinds kAllHandleKinds[] = {
    {InputKind::Pipe, OutputKind::Pipe, "pipe to pipe"},
    {InputKind::Pipe, OutputKind::File, "pipe to file"},
    {InputKind::File, OutputKind::Pipe, "file to pipe"},
    {InputKind::File, OutputKind::File, "file to file"},
};

struct BytesCase {
  const char* name;
  std::string input;
  std::string expected;  // after the banner
};

void PrintTo(const BytesCase& c, std::ostream* out) {
  *out << c.name;
}

// Serves each case type with a name field. GoogleTest takes the result as part of the test's name,
// so a case name holds only letters, digits and underscores and is unique within its
// instantiation.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Input from a file or a pipe, output to a file or a pipe: the same bytes.
class EndToEndRedirected : public ::testing::TestWithParam<BytesCase> {};

// Each pair of handles gets a child of its own, and the expected bytes don't depend on the pair. A
// failed comparison names the pair through kinds.text.
TEST_P(EndToEndRedirected, WritesTheseBytesWhateverTheHandles) {
  for (const HandleKinds& kinds : kAllHandleKinds) {
    RunRequest request;
    request.input = GetParam().input;
    request.inputKind = kinds.input;
    request.outputKind = kinds.output;
    const RunResult run = RunValscope(request);
    ExpectCleanEnd(run);
    EXPECT_EQ(run.output, kBanner + GetParam().expected) << kinds.text;
  }
}

// The zero is echoed and its line closed, and nothing follows: a zero gets no conversion line.
const std::string kZeroEnds = "Value 0\r\n";

// A line counts only once its line end is read. In LastZeroWithoutLineEnd the input ends right
// after "0", so the zero is neither echoed nor taken as the end of the run, and error 62 follows
// the prompt just as with empty input.
INSTANTIATE_TEST_SUITE_P(
    EndOfRun, EndToEndRedirected,
    ::testing::Values(
        BytesCase{"ValueThenZero", "255\r\n0\r\n",
                  "Value 255\r\n 255      0 K : 255      0 M : 255     FF\r\n\r\n" + kZeroEnds},
        BytesCase{"EmptyLineEnds", "\r\n", "Value \r\n"},
        BytesCase{
            "EndOfInputAfterAValue", "255\r\n",
            "Value 255\r\n 255      0 K : 255      0 M : 255     FF\r\n\r\nValue " + Report(62)},
        BytesCase{"LastZeroWithoutLineEnd", "0", "Value " + Report(62)},
        BytesCase{"EmptyInput", "", "Value " + Report(62)}),
    CaseName<BytesCase>);

// The echoed text is passed apart from the conversion line because it can differ from the bytes
// sent: a tab comes back as blanks, a deleted character not at all. The last two line ends close
// the conversion line and make the empty line under it.
std::string OneValue(const std::string& echoed, const std::string& line) {
  return "Value " + echoed + "\r\n" + line + "\r\n\r\n";
}

// Tab stops count from the start of the entry, not of the screen line: "1", a tab and "2" echo
// with seven blanks, putting the 2 at the ninth place, and the blanks within the number are
// skipped, giving 12. An octal escape takes at most three digits, so "\0337" is Escape and then 7.
// The zero byte needs the explicit length 7, or the string would end at it. Of 300 digits, 241 to
// 288 are dropped and substr(288) starts at digit 289, which leaves 252.
INSTANTIATE_TEST_SUITE_P(
    InputBytes, EndToEndRedirected,
    ::testing::Values(
        BytesCase{"CarriageReturnsAlone", "7\r0\r",
                  OneValue("7", " 7      0 K : 7      0 M : 7     7") + kZeroEnds},
        BytesCase{"LineFeedsAlone", "1\n2\n3\n0\n",
                  OneValue("1", " 1      0 K : 1      0 M : 1     1") +
                      OneValue("2", " 2      0 K : 2      0 M : 2     2") +
                      OneValue("3", " 3      0 K : 3      0 M : 3     3") + kZeroEnds},
        BytesCase{"EmptyLinesBetweenLineFeedsEnd", "1\n\n5\n",
                  OneValue("1", " 1      0 K : 1      0 M : 1     1") + "Value \r\n"},
        BytesCase{"TabBecomesBlanksToTheNextStop", "1\t2\r\n0\r\n",
                  OneValue("1       2", " 12      0 K : 12      0 M : 12     C") + kZeroEnds},
        BytesCase{"BackspaceDeletes", "123\b\r\n0\r\n",
                  OneValue("12", " 12      0 K : 12      0 M : 12     C") + kZeroEnds},
        BytesCase{"EscapeErasesTheLine", "999\0337\r\n0\r\n",
                  OneValue("7", " 7      0 K : 7      0 M : 7     7") + kZeroEnds},
        BytesCase{"BreakByte", "12\0030\r\n", "Value *Break*"},
        BytesCase{"ZeroByteIsTypedAs254", std::string("1\0\r\n0\r\n", 7),
                  "Value 1\xFE\r\n\r\nRedo from start\r\n" + kZeroEnds},
        BytesCase{"LongLineKeepsDigits1To240And289To300", Digits(300) + "\r\n0\r\n",
                  "Value " + Digits(300).substr(0, 240) + Digits(300).substr(288) +
                      "\r\n\r\n\r\nRedo from start\r\n" + kZeroEnds}),
    CaseName<BytesCase>);

// There is no name field, since entries such as "&HFFFF&" can't be test names; the tests are
// numbered, and PrintTo shows the entry.
struct ConversionCase {
  const char* entry;
  const char* line;
};

void PrintTo(const ConversionCase& c, std::ostream* out) {
  *out << "entry " << c.entry;
}

class EndToEndConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(EndToEndConversion, PrintsTheConversionLineAndAnEmptyLine) {
  const std::string entry = GetParam().entry;
  const RunResult run = RunValscope(entry + "\r\n0\r\n");
  ExpectCleanEnd(run);
  EXPECT_EQ(run.output, kBanner + OneValue(entry, GetParam().line) + kZeroEnds);
}

// Quotients round towards zero and remainders take the sign of the value: -1025 is -1 K with
// remainder -1, and 0 M with remainder -1025. The hexadecimal text shows the 32 bits, here
// FFFFFBFF. A number that isn't negative has a blank where the minus sign would stand. The size of
// the value counts, not the number of digits, so eleven digits with leading zeros are accepted.
// &H80000000 fills all 32 bits and reads as the smallest value.
INSTANTIATE_TEST_SUITE_P(
    ConverterTable, EndToEndConversion,
    ::testing::Values(
        ConversionCase{"255", " 255      0 K : 255      0 M : 255     FF"},
        ConversionCase{"1048577", " 1048577      1024 K : 1      1 M : 1     100001"},
        ConversionCase{"-1", "-1      0 K :-1      0 M :-1     FFFFFFFF"},
        ConversionCase{"&HFFFF&", " 65535      63 K : 1023      0 M : 65535     FFFF"},
        ConversionCase{"2147483647",
                       " 2147483647      2097151 K : 1023      2047 M : 1048575     7FFFFFFF"},
        ConversionCase{"-2147483648",
                       "-2147483648     -2097152 K : 0     -2048 M : 0     80000000"},
        ConversionCase{"-1025", "-1025     -1 K :-1      0 M :-1025     FFFFFBFF"},
        ConversionCase{"+7", " 7      0 K : 7      0 M : 7     7"},
        ConversionCase{"0000000001", " 1      0 K : 1      0 M : 1     1"},
        ConversionCase{"00000000001", " 1      0 K : 1      0 M : 1     1"},
        ConversionCase{"&h1f", " 31      0 K : 31      0 M : 31     1F"},
        ConversionCase{"&H7FFFFFFF",
                       " 2147483647      2097151 K : 1023      2047 M : 1048575     7FFFFFFF"},
        ConversionCase{"&H80000000",
                       "-2147483648     -2097152 K : 0     -2048 M : 0     80000000"}));

struct RejectedCase {
  const char* entry;
  int emptyLines;  // 1 for a wrong separator or extra text, 2 for a conversion error
};

void PrintTo(const RejectedCase& c, std::ostream* out) {
  *out << "entry " << c.entry;
}

class EndToEndRejected : public ::testing::TestWithParam<RejectedCase> {};

// The zero sent after the refused entry answers the second prompt and ends the run, which shows
// that the program still takes entries after a refusal.
TEST_P(EndToEndRejected, AnswersRedoFromStartAndPromptsAgain) {
  const std::string entry = GetParam().entry;
  const RunResult run = RunValscope(entry + "\r\n0\r\n");
  ExpectCleanEnd(run);
  std::string expected = "Value " + entry + "\r\n";
  for (int i = 0; i < GetParam().emptyLines; ++i) expected += "\r\n";
  EXPECT_EQ(run.output, kBanner + expected + "Redo from start\r\n" + kZeroEnds);
}

// 2147483648 and -2147483649 lie one outside the 32-bit range, whose two ends the conversion table
// accepts. &H100000000 needs 33 bits.
INSTANTIATE_TEST_SUITE_P(Entries, EndToEndRejected,
                         ::testing::Values(RejectedCase{"42,7", 1}, RejectedCase{"42 x", 1},
                                           RejectedCase{"4x2", 1}, RejectedCase{",", 1},
                                           RejectedCase{"99999999999", 2},
                                           RejectedCase{"2147483648", 2}, RejectedCase{"1E10", 2},
                                           RejectedCase{"40000%", 2}, RejectedCase{"1.5%", 2},
                                           RejectedCase{"-2147483649", 2}, RejectedCase{"+-7", 1},
                                           RejectedCase{"&H100000000", 2}));

// Without a terminal, /dev/null as standard input counts as the console, and
// the console's keyboard cannot be read.
TEST(EndToEndNullInput, EndsWithError68InTheOutput) {
  for (OutputKind output : {OutputKind::Pipe, OutputKind::File}) {
    RunRequest request;
    request.inputKind = InputKind::DevNull;
    request.outputKind = output;
    const RunResult run = RunValscope(request);
    ExpectCleanEnd(run);
    EXPECT_EQ(run.output, kBanner + "Value " + Report(68));
  }
}

// The run without arguments sets the expected output. The arguments "255" and "0" would themselves
// make a valid run, so a program that took values from its command line would show here.
TEST(EndToEndCommandLine, IsIgnored) {
  const std::string input = "7\r\n0\r\n";
  const RunResult plain = RunValscope(input);
  ExpectCleanEnd(plain);
  const std::vector<std::vector<std::string>> commandLines = {
      {"--help"}, {"-h"}, {"255", "0"}, {"--version", "extra words"}};
  for (const auto& arguments : commandLines) {
    RunRequest request;
    request.input = input;
    request.arguments = arguments;
    const RunResult run = RunValscope(request);
    ExpectCleanEnd(run);
    EXPECT_EQ(run.output, plain.output) << arguments[0];
  }
}

// The program reads its input a byte at a time and no further than the line it
// uses, so the next reader of the same file or pipe gets the rest.
struct UnreadCase {
  const char* name;
  std::string input;
  std::string unread;
};

void PrintTo(const UnreadCase& c, std::ostream* out) {
  *out << c.name;
}

class EndToEndUnreadInput : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(EndToEndUnreadInput, StaysForTheNextReader) {
  for (InputKind input : {InputKind::Pipe, InputKind::File}) {
    RunRequest request;
    request.input = GetParam().input;
    request.inputKind = input;
    const RunResult run = RunValscope(request);
    ExpectCleanEnd(run);
    EXPECT_EQ(run.unreadInput, GetParam().unread) << (input == InputKind::Pipe ? "pipe" : "file");
  }
}

// A carriage return ends the line at once, and a line feed after it is left until the next entry
// is read. So "0\r\nrest\n" leaves "\nrest\n", while in "5\r\n\r\nrest" the first line feed is
// passed over by the second entry and only the last one stays. The break ends the run without
// waiting for a line end.
INSTANTIATE_TEST_SUITE_P(
    AfterTheEnd, EndToEndUnreadInput,
    ::testing::Values(UnreadCase{"AfterZeroAndCarriageReturn", "0\r\nrest\n", "\nrest\n"},
                      UnreadCase{"AfterZeroAndLineFeed", "0\nrest\n", "rest\n"},
                      UnreadCase{"AfterEmptyEntry", "5\r\n\r\nrest", "\nrest"},
                      UnreadCase{"AfterBreak", "12\x03rest", "rest"}),
    CaseName<UnreadCase>);

// The handles that the inherited-handles variable marks open, from 3 to 19,
// are closed by the program itself. Each watched handle is the write end of a
// pipe; the child is held at the start of its exit, before the system closes
// what it left open, and the watched pipes that have reached their end there
// are the handles the program closed.
struct InheritedCase {
  const char* name;
  std::vector<std::string> variables;  // added to the environment, in order
  std::vector<int> closed;             // of kWatched
};

void PrintTo(const InheritedCase& c, std::ostream* out) {
  *out << c.name;
}

// Handles 2 and 20 lie just outside the range that the program closes, 3 and 19 are its two ends,
// and 5 lies within it.
const int kWatched[] = {2, 3, 5, 19, 20};

// One pair stands for one handle, starting with handle 0: five pairs "AA" and then "AB" mark
// handle 5 alone.
std::string Pairs(const std::string& pair, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += pair;
  return text;
}

class EndToEndInheritedHandles : public ::testing::TestWithParam<InheritedCase> {};

TEST_P(EndToEndInheritedHandles, MarkedHandlesFrom3To19AreClosedAtExit) {
  // One deadline covers both the wait for the exit stop and the reaping, so the two together stay
  // within the time limit of one child.
  const Clock::time_point deadline = Clock::now() + kChildTimeLimit;
  Pipe input = MakePipe();
  Pipe output = MakePipe();
  std::vector<Pipe> watched;
  const RunRequest defaults;
  ChildSetup setup{VALSCOPE_BINARY, {}, defaults.environment, {}, true};
  // The case's variables go behind the default environment in the order given, which
  // FirstVariableOnly depends on.
  setup.environment.insert(setup.environment.end(), GetParam().variables.begin(),
                           GetParam().variables.end());
  // Each pair gives the handle number in the child first, then the descriptor here that it is made
  // from.
  setup.descriptors = {{0, input.read.get()}, {1, output.write.get()}};
  for (int handle : kWatched) {
    watched.push_back(MakePipe());
    setup.descriptors.emplace_back(handle, watched.back().write.get());
  }
  const SigpipeHeld held;
  const pid_t pid = Spawn(setup);
  ASSERT_GT(pid, 0);
  // The parent's copies must go once the child has its own. A pipe reaches its end only when no
  // write end is left open, so a copy kept here would hide each handle the program closes and keep
  // the final read of the output from ending.
  input.read.Close();
  output.write.Close();
  for (Pipe& pipe : watched) pipe.write.Close();
  const std::string line = "0\r\n";
  ASSERT_EQ(::write(input.write.get(), line.data(), line.size()),
            static_cast<ssize_t>(line.size()));
  input.write.Close();

  const bool stopped = RunToExitStop(pid, deadline);
  std::vector<int> closed;
  for (std::size_t i = 0; stopped && i < watched.size(); ++i) {
    // The time limit of 0 asks only for the state at this moment. POLLHUP is reported without
    // being asked for, and it means that the last write end is closed. This has to be read before
    // the child is released, because the system then closes the remaining handles and all the
    // pipes would look closed.
    pollfd reader{watched[i].read.get(), POLLIN, 0};
    if (::poll(&reader, 1, 0) == 1 && (reader.revents & POLLHUP) != 0) {
      closed.push_back(kWatched[i]);
    }
  }
  if (stopped) ReleaseFromExitStop(pid);
  // The child is reaped before the test may be skipped, so a skipped test waits for its child too.
  const ExitStatus status = Reap(pid, deadline);
  if (!stopped) GTEST_SKIP() << "the child cannot be traced here (ptrace refused)";

  // The comparison minds the order: handles are collected in the order of kWatched, so the lists
  // in the cases are written in rising order.
  EXPECT_EQ(closed, GetParam().closed);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(ReadRest(output.read.get()), kBanner + kZeroEnds);
}

// OnlyHandles3To19 marks handles 0 to 20, yet 2 and 20 stay open. In FirstVariableOnly the second
// variable marks 0 to 5, so handle 3 would be closed as well if it counted.
INSTANTIATE_TEST_SUITE_P(
    Variable, EndToEndInheritedHandles,
    ::testing::Values(
        InheritedCase{"Handle5Marked", {"_C_FILE_INFO=" + Pairs("AA", 5) + "AB"}, {5}},
        InheritedCase{"NoVariable", {}, {}},
        InheritedCase{"OnlyHandles3To19", {"_C_FILE_INFO=" + Pairs("AB", 21)}, {3, 5, 19}},
        InheritedCase{"FirstVariableOnly",
                      {"_C_FILE_INFO=" + Pairs("AA", 5) + "AB", "_C_FILE_INFO=" + Pairs("AB", 6)},
                      {5}}),
    CaseName<InheritedCase>);

}  // namespace
}  // namespace valscope::test
