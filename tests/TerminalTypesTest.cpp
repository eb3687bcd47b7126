// The built program on a pseudo-terminal of each type (TERM), byte by byte:
// the questions at start-up, a scroll, the cursor shapes and the end are
// each sent in the terminal's own sequences, and nothing that the type does
// not have. TERM=dumb is no screen at all.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/AnsweringPty.h"
#include "tests/support/TerminalBytes.h"

namespace valscope::test {
namespace {

const std::string kIns = "\x1b[2~";  // the Ins key as VT220 and its descendants send it
const std::string kOneConverted = " 1      0 K : 1      0 M : 1     1";

struct TypeCase {
  const char* name;
  std::string term;                // empty: TERM unset
  std::string startup;             // what the program asks first
  std::string insertShape;         // sent when Ins turns insert mode on (its end)
  std::string normalShape;         // sent when Ins turns it off again (its end)
  std::string hidden;              // sent while the key prompt waits (its end)
  std::string ending;              // the last bytes of the run
  std::vector<std::string> never;  // patterns that must never be sent
  bool vt100SubsetOnly;            // every sequence from the VT100 subset
};

void PrintTo(const TypeCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalTypes : public ::testing::TestWithParam<TypeCase> {};

// A session on 80 x 25 whose cursor starts on the last row: the banner
// scrolls, "1" is converted, Ins twice types "12" in insert mode and back,
// Ctrl+C breaks, and a key ends the run.
TEST_P(TerminalTypes, EachTypeGetsOnlyItsOwnSequences) {
  const TypeCase& c = GetParam();
  AnsweringPty pty;
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  ASSERT_TRUE(pty.Start(OnTheTerminal(pty, c.term)));
  ASSERT_TRUE(pty.WaitForText("Value ")) << Printable(pty.Output());
  const std::string startup = pty.Output();
  EXPECT_TRUE(startup.starts_with(c.startup)) << Printable(startup);
  // The first output scrolls: a line feed on the window's last row, where
  // the cursor was found at the row's start (one byte: raw mode adds no
  // carriage return), so that the shell's text moves up into the
  // scrollback; then one row up.
  const std::size_t scroll = startup.find("\n\x1b[A       Input value");
  ASSERT_NE(scroll, std::string::npos) << Printable(startup);
  EXPECT_NE(startup[scroll - 1], '\r') << Printable(startup);

  pty.Type("1\r");
  ASSERT_TRUE(pty.WaitForText(kOneConverted + "\r\n\n\n\x1b[AValue "))
      << "a scroll is a line feed on the window's last row: " << Printable(pty.Output());

  std::size_t mark = pty.Output().size();
  const auto sinceMark = [&] { return pty.Output().substr(mark); };
  // The typed digit is echoed, then the cursor is shown in its new shape.
  const auto echoedThen = [&](const std::string& echo, const std::string& shape) {
    return pty.WaitFor([&](const std::string&) {
      return sinceMark().starts_with(echo) && sinceMark().ends_with(shape);
    });
  };
  pty.Type(kIns + "1");
  EXPECT_TRUE(echoedThen("1", c.insertShape)) << Printable(sinceMark());
  mark = pty.Output().size();
  pty.Type(kIns + "2");
  EXPECT_TRUE(echoedThen("2", c.normalShape)) << Printable(sinceMark());

  pty.Type("\x03");
  ASSERT_TRUE(pty.WaitFor([&](const std::string& out) {
    return out.ends_with("Hit any key to return to system" + c.hidden);
  })) << Printable(pty.Output());
  mark = pty.Output().size();
  const ExitStatus status = pty.FinishPressing("x");
  EXPECT_EQ(status.code, 0);
  EXPECT_TRUE(sinceMark().ends_with(c.ending)) << Printable(sinceMark());
  EXPECT_TRUE(SameSettings(pty.Settings(), before));

  for (const std::string& pattern : c.never) {
    std::smatch match;
    EXPECT_FALSE(std::regex_search(pty.Output(), match, std::regex(pattern)))
        << Printable(pattern) << " sent: " << Printable(match.str());
  }
  if (c.vt100SubsetOnly) {
    // Cursor addressing and one row up, regions, erasing, attributes, the
    // cursor shown or hidden, saved and restored, and the cursor question:
    // nothing else.
    const std::regex subset(
        "\x1b\\[(\\d+;\\d+)?[Hr]|\x1b\\[A|\x1b\\[[KJ]|\x1b\\[[\\d;]*m|\x1b\\[\\?25[lh]|\x1b\\[6n|"
        "\x1b[78]");
    for (const std::string& sequence : EscapeSequences(pty.Output())) {
      EXPECT_TRUE(std::regex_match(sequence, subset)) << Printable(sequence);
    }
  }
}

const std::string kCsiScroll = "\x1b\\[\\d*S";
const std::string kShapeSequence = "\x1b\\[\\d* q";
const std::string kKeyboardProtocol = "\x1b\\[[?<>=]\\d*u";
const std::string kPadding = "\\$<";

INSTANTIATE_TEST_SUITE_P(
    Types, TerminalTypes,
    ::testing::Values(
        // The keyboard question between saving and restoring the cursor; the
        // insert cursor a steady block, given back by the entry's reset (Se).
        TypeCase{"Xterm256Color",
                 "xterm-256color",
                 "\x1b[6n" + kKeyboardQuestion + "\x1b[>1u",
                 "\x1b[?12l\x1b[?25h\x1b[2 q",
                 "\x1b[?12l\x1b[?25h\x1b[2 q",
                 "\x1b[?25l",
                 "\x1b[?12l\x1b[?25h\x1b[<u",
                 {kPadding, "\x1b\\[0 q"},
                 false},
        TypeCase{"St256Color",
                 "st-256color",
                 "\x1b[6n" + kKeyboardQuestion + "\x1b[>1u",
                 "\x1b[?25h\x1b[2 q",
                 "\x1b[?25h\x1b[2 q",
                 "\x1b[?25l",
                 "\x1b[?25h\x1b[<u",
                 {kPadding, "\x1b\\[0 q"},
                 false},
        // The Linux console: shapes by ESC [ ? n c, no CSI S, no keyboard question.
        TypeCase{"Linux",
                 "linux",
                 "\x1b[6n\x1b[m",
                 "\x1b[?25h\x1b[?8c",
                 "\x1b[?25h\x1b[?0c",
                 "\x1b[?25l\x1b[?1c",
                 "\x1b[?25h\x1b[?0c",
                 {kCsiScroll, kShapeSequence, kKeyboardProtocol, kPadding, "\x1b\\[\\?12[lh]"},
                 false},
        // The VT100 has no cursor visibility at all, and padding in its entry.
        TypeCase{"Vt100",
                 "vt100",
                 "\x1b[6n\x1b[m",
                 "",
                 "",
                 "",
                 "\x1b[K",
                 {kCsiScroll, kShapeSequence, kKeyboardProtocol, kPadding, "\x1b\\[\\?"},
                 false},
        // An unset or unknown type: the VT100 subset, which has one cursor shape.
        TypeCase{"Unset",
                 "",
                 "\x1b[6n\x1b[m",
                 "",
                 "",
                 "\x1b[?25l",
                 "\x1b[?25h",
                 {kCsiScroll, kShapeSequence, kKeyboardProtocol},
                 true},
        TypeCase{"Unknown",
                 "no-such-terminal",
                 "\x1b[6n\x1b[m",
                 "",
                 "",
                 "\x1b[?25l",
                 "\x1b[?25h",
                 {kCsiScroll, kShapeSequence, kKeyboardProtocol},
                 true}),
    [](const ::testing::TestParamInfo<TypeCase>& param) { return std::string(param.param.name); });

// TERM=dumb has no cursor addressing, so the terminal is no screen: a
// pipeline beside it is exactly the run of a process that has no terminal at
// all (Error 68 where it needs the screen), and the terminal gets nothing.
// With a standard handle on the terminal it is a teletype: see
// TeletypeDialogueTest.
struct DumbCase {
  const char* name;
  bool inputIsTerminal;
  bool outputIsTerminal;
  std::string input;     // on a pipe, when the input is not the terminal
  std::string expected;  // a part of what the run writes
};

void PrintTo(const DumbCase& c, std::ostream* out) {
  *out << c.name;
}

struct Observed {
  ExitStatus status;
  std::string terminal;  // what reached the terminal
  std::string output;    // standard output, when it is a pipe
  std::string errors;
  bool settingsKept = false;
};

Observed RunOnTerminal(const DumbCase& c, bool dumbTerminal) {
  Observed seen;
  AnsweringPty pty(kNoAnswers);
  if (!pty.IsOpen()) return seen;
  const termios before = pty.Settings();
  Pipe input = MakePipe();
  if (::write(input.write.get(), c.input.data(), c.input.size()) !=
      static_cast<ssize_t>(c.input.size())) {
    return seen;
  }
  input.write.Close();
  Pipe output = MakePipe();
  Pipe errors = MakePipe();
  const ChildSetup setup{kProgram,
                         {},
                         TerminalEnvironment(dumbTerminal ? "dumb" : "xterm-256color"),
                         {{0, c.inputIsTerminal ? pty.Slave() : input.read.get()},
                          {1, c.outputIsTerminal ? pty.Slave() : output.write.get()},
                          {2, errors.write.get()}}};
  if (!pty.Start(setup, dumbTerminal)) return seen;
  output.write.Close();
  errors.write.Close();
  seen.status = pty.Finish();
  seen.terminal = pty.Output();
  seen.output = ReadRest(output.read.get());
  seen.errors = ReadRest(errors.read.get());
  seen.settingsKept = SameSettings(pty.Settings(), before);
  return seen;
}

class DumbTerminal : public ::testing::TestWithParam<DumbCase> {};

TEST_P(DumbTerminal, RunsAsWithoutATerminal) {
  const DumbCase& c = GetParam();
  const Observed dumb = RunOnTerminal(c, true);
  const Observed none = RunOnTerminal(c, false);
  EXPECT_FALSE(dumb.status.timedOut);
  EXPECT_EQ(dumb.status.code, none.status.code);
  EXPECT_EQ(dumb.status.signal, none.status.signal);
  EXPECT_EQ(dumb.output, none.output);
  EXPECT_EQ(dumb.errors, none.errors);
  EXPECT_EQ(dumb.terminal, none.terminal) << Printable(dumb.terminal);
  if (!c.outputIsTerminal) {
    EXPECT_EQ(dumb.terminal, "") << "nothing at all to a dumb terminal";
  }
  EXPECT_TRUE(dumb.settingsKept);
  const std::string& written = c.outputIsTerminal ? dumb.terminal : dumb.output;
  EXPECT_NE(written.find(c.expected), std::string::npos) << Printable(written);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, DumbTerminal,
    ::testing::Values(DumbCase{"Pipeline", false, false, "5\r0\r",
                               " 5      0 K : 5      0 M : 5     5\r\n"},
                      // Byte 20 (Ctrl+T) shows the key line, which needs the screen.
                      DumbCase{"PipelineWithKeyLine", false, false,
                               "\x14"
                               "5\r0\r",
                               "Error 68 occurred"}),
    [](const ::testing::TestParamInfo<DumbCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace valscope::test
