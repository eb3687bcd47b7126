// The built program on a terminal without cursor addressing (TERM=dumb as in
// Emacs' shell, or any entry without `cup`): a line dialogue through the
// terminal's own line handling, with the terminal's echo on and (as Emacs'
// shell has it) off. Everything the terminal shows is checked byte for byte:
// the banner, each prompt, each entry shown once (by the terminal, never a
// second time by the program), each answer, and the end; no escape sequence
// ever, and the terminal's settings as they were.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/ConverterSource.h"
#include "tests/support/PtySession.h"
#include "tests/support/TerminalBytes.h"

namespace valscope::test {
namespace {

const std::string kAnswer255 = " 255      0 K : 255      0 M : 255     FF\r\n\r\n";
const std::string kAnswerFFFF = " 65535      63 K : 1023      0 M : 65535     FFFF\r\n\r\n";
const std::string kAnswer12 = " 12      0 K : 12      0 M : 12     C\r\n\r\n";
const std::string kRedo = "\r\nRedo from start\r\n";
const std::string kPrompt = "Value ";
const std::string kBreak = "*Break*";

// A terminal type whose entry has no cursor addressing, other than dumb:
// compiled into a terminfo directory of the test's own.
const char* const kGlassType = "valscope-glass";
const char* const kGlassEntry =
    "valscope-glass|a glass teletype without cursor addressing,\n"
    "\tam, cols#80, lines#24, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n";

// The terminal's output processing (ONLCR) turns each line feed it sends
// into CR LF: what the program writes and what the terminal echoes both pass it.
std::string ThroughTerminal(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct DialogueCase {
  std::string name;
  bool glassType;     // the entry without `cup` instead of dumb
  bool terminalEcho;  // the terminal echoes what is typed (Emacs' shell: off)
  // Each typed at the next prompt, and what the terminal itself shows of it
  // when it echoes.
  std::vector<std::pair<std::string, std::string>> typed;
  // What the program writes, the terminal's echo of each entry in its place
  // (the marker kEchoMark, filled in for the echoing terminal, empty for the
  // other), before the terminal's output processing.
  std::string transcript;
  // The terminal is found in its line mode (ICANON); else also without the
  // mapping of Enter's CR to a line feed, as a program may leave it. The
  // run's dialogue is the same, and the settings are as found after it.
  bool lineMode = true;
};

const std::string kEchoMark = "\x01";

void PrintTo(const DialogueCase& c, std::ostream* out) {
  *out << c.name;
}

// The banner, then for each entry its prompt, the terminal's echo of it
// (marked) and what the run answers.
std::string Dialogue(std::initializer_list<std::string> answers) {
  std::string transcript = kBannerBytes;
  for (const std::string& answer : answers) {
    transcript += kPrompt;
    transcript += kEchoMark;
    transcript += answer;
  }
  return transcript;
}

// The transcript with the terminal's echoes in place.
std::string Expected(const DialogueCase& c) {
  std::string expected;
  std::size_t next = 0;
  for (const char ch : c.transcript) {
    if (std::string(1, ch) != kEchoMark) {
      expected += ch;
    } else if (next < c.typed.size()) {
      if (c.terminalEcho) expected += c.typed[next].second;
      ++next;
    }
  }
  return ThroughTerminal(expected);
}

class TeletypeDialogue : public ::testing::TestWithParam<DialogueCase> {
 protected:
  static void SetUpTestSuite() {
    std::string dir = "/tmp/valscope-terminfo-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) return;
    terminfoDir_ = dir;
    const std::string source = dir + "/glass.src";
    std::ofstream(source) << kGlassEntry;
    const std::string compile = "tic -o " + dir + " " + source + " >/dev/null 2>&1";
    glassCompiled_ = std::system(compile.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    if (!terminfoDir_.empty()) std::filesystem::remove_all(terminfoDir_);
  }

  static std::string terminfoDir_;
  static bool glassCompiled_;
};

std::string TeletypeDialogue::terminfoDir_;
bool TeletypeDialogue::glassCompiled_ = false;

TEST_P(TeletypeDialogue, ShowsEachEntryAndAnswerOnceWithoutEscapes) {
  const DialogueCase& c = GetParam();
  if (c.glassType && !glassCompiled_) GTEST_SKIP() << "tic cannot compile a terminfo entry here";
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.IsOpen());
  termios found = pty.Settings();
  if (!c.terminalEcho) found.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (!c.lineMode) {
    found.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    found.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  }
  ASSERT_EQ(::tcsetattr(pty.Slave(), TCSANOW, &found), 0);
  const termios before = pty.Settings();
  ChildSetup setup = OnTheTerminal(pty, c.glassType ? kGlassType : "dumb");
  if (c.glassType) setup.environment.push_back("TERMINFO=" + terminfoDir_);
  ASSERT_TRUE(pty.Start(setup));
  for (std::size_t i = 0; i < c.typed.size(); ++i) {
    // Each entry is typed once the program waits at its prompt, so that the
    // terminal's echo comes where a person's typing would.
    ASSERT_TRUE(pty.WaitFor([&](const std::string& out) {
      return Count(out, kPrompt) == i + 1 && out.ends_with(kPrompt);
    })) << Printable(pty.Output());
    pty.Type(c.typed[i].first);
  }
  const ExitStatus status = pty.Finish();
  EXPECT_FALSE(status.timedOut);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(pty.Output(), Expected(c)) << Printable(pty.Output());
  EXPECT_EQ(pty.Output().find('\x1b'), std::string::npos) << "no escape sequence to a teletype";
  EXPECT_TRUE(SameSettings(pty.Settings(), before)) << "the terminal's settings are left as found";
}

std::vector<DialogueCase> DialogueCases() {
  // The dialogue: two conversions, a bad entry, the end on zero.
  const std::vector<std::pair<std::string, std::string>> dialogue = {
      {"255\n", "255\n"}, {"&HFFFF&\n", "&HFFFF&\n"}, {"12x\n", "12x\n"}, {"0\n", "0\n"}};
  const std::string dialogueTranscript = Dialogue({kAnswer255, kAnswerFFFF, kRedo, ""});
  std::vector<DialogueCase> cases;
  for (const bool echo : {true, false}) {
    const std::string suffix = echo ? "TerminalEcho" : "NoEcho";
    const auto name = [&](const char* what) { return what + suffix; };
    cases.push_back({name("Dialogue"), false, echo, dialogue, dialogueTranscript});
    cases.push_back({name("GlassTerminal"), true, echo, dialogue, dialogueTranscript});
    // Each entry ended by Enter (CR), which the line mode maps to a line feed.
    cases.push_back(
        {name("NotInLineMode"),
         false,
         echo,
         {{"255\r", "255\n"}, {"&HFFFF&\r", "&HFFFF&\n"}, {"12x\r", "12x\n"}, {"0\r", "0\n"}},
         dialogueTranscript,
         false});
    // The terminal (or the editor in front of it) has ended the empty
    // entry's row: the run ends with nothing more.
    cases.push_back({name("EmptyEntry"), false, echo, {{"\n", "\n"}}, Dialogue({""})});
    // Ctrl+C from the line discipline is the break key: the report, and
    // the cursor at the start of a line of its own, no key prompt.
    cases.push_back({name("Break"), false, echo, {{"\x03", "^C"}}, Dialogue({kBreak + "\r\n"})});
    // Ctrl+D on an empty line ends the input: the report of redirected input.
    cases.push_back(
        {name("EndOfInput"), false, echo, {{"\x04", ""}}, Dialogue({InputErrorReport(62)})});
    // Ctrl+D inside a line hands that much over without its end; a second
    // one ends the input, and the line is never converted.
    cases.push_back({name("EndOfInputInALine"),
                     false,
                     echo,
                     {{"12\x04\x04", "12"}},
                     Dialogue({InputErrorReport(62)})});
    // The line discipline erases the 3 (its echo: back, blank, back); the
    // tab reaches the program, which takes it as blanks.
    cases.push_back({name("TabAndErase"),
                     false,
                     echo,
                     {{"1\t2\n", "1\t2\n"},
                      {"13\x7f"
                       "2\n",
                       "13\b \b2\n"},
                      {"\n", "\n"}},
                     Dialogue({kAnswer12, kAnswer12, ""})});
    // A bad entry, then one that converts, then the end: "Redo from start"
    // once between them.
    cases.push_back({name("RedoThenConvert"),
                     false,
                     echo,
                     {{"&HX\n", "&HX\n"}, {"255\n", "255\n"}, {"\n", "\n"}},
                     Dialogue({kRedo, kAnswer255, ""})});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Entries, TeletypeDialogue, ::testing::ValuesIn(DialogueCases()),
                         [](const ::testing::TestParamInfo<DialogueCase>& param) {
                           return param.param.name;
                         });

// One standard handle on the teletype, the other a pipe: the batch run
// between them. Entries typed at the teletype are shown there by its echo,
// and the pipe gets the run's output with each entry, as in a pipeline; a
// teletype as output gets the run's output and nothing else.
struct HandlesCase {
  const char* name;
  bool inputIsTerminal;
  std::string input;     // typed at the terminal, or in the pipe
  std::string terminal;  // what the terminal shows, before its output processing
  std::string pipe;      // what the pipe of standard output gets
};

void PrintTo(const HandlesCase& c, std::ostream* out) {
  *out << c.name;
}

class TeletypeHandles : public ::testing::TestWithParam<HandlesCase> {};

TEST_P(TeletypeHandles, RunsTheBatchRunOverTheTerminal) {
  const HandlesCase& c = GetParam();
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.IsOpen());
  const termios before = pty.Settings();
  Pipe input = MakePipe();
  Pipe output = MakePipe();
  if (!c.inputIsTerminal) {
    ASSERT_EQ(::write(input.write.get(), c.input.data(), c.input.size()),
              static_cast<ssize_t>(c.input.size()));
  }
  input.write.Close();
  const ChildSetup setup{kProgram,
                         {},
                         TerminalEnvironment("dumb"),
                         {{0, c.inputIsTerminal ? pty.Slave() : input.read.get()},
                          {1, c.inputIsTerminal ? output.write.get() : pty.Slave()},
                          {2, pty.Slave()}}};
  ASSERT_TRUE(pty.Start(setup));
  output.write.Close();
  if (c.inputIsTerminal) pty.Type(c.input);
  const ExitStatus status = pty.Finish();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(pty.Output(), ThroughTerminal(c.terminal)) << Printable(pty.Output());
  EXPECT_EQ(ReadRest(output.read.get()), c.pipe);
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

INSTANTIATE_TEST_SUITE_P(
    Handles, TeletypeHandles,
    ::testing::Values(
        HandlesCase{"KeyboardToPipe", true, "255\n0\n", "255\n0\n",
                    kBannerBytes + kPrompt + "255\r\n" + kAnswer255 + kPrompt + "0\r\n"},
        HandlesCase{"PipeToTerminal", false, "255\r0\r",
                    kBannerBytes + kPrompt + "255\r\n" + kAnswer255 + kPrompt + "0\r\n", ""}),
    [](const ::testing::TestParamInfo<HandlesCase>& param) {
      return std::string(param.param.name);
    });

// A signal that ends the run while it waits for a line at the teletype ends
// it by that signal, with nothing sent but the dialogue so far and the line
// end that leaves the cursor on a line of its own, and the terminal's
// settings as found (also when the run put it into its line mode).
TEST(TeletypeEnding, SignalAtThePromptSendsNoEscape) {
  for (const bool foundInLineMode : {true, false}) {
    SCOPED_TRACE(foundInLineMode ? "found in line mode" : "found out of line mode");
    PtySession pty(80, 24);
    ASSERT_TRUE(pty.IsOpen());
    termios found = pty.Settings();
    if (!foundInLineMode) found.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    ASSERT_EQ(::tcsetattr(pty.Slave(), TCSANOW, &found), 0);
    const termios before = pty.Settings();
    ASSERT_TRUE(pty.Start(OnTheTerminal(pty, "dumb")));
    ASSERT_TRUE(pty.WaitForText(kPrompt)) << Printable(pty.Output());
    ASSERT_TRUE(pty.WaitForKeyWait());
    EXPECT_TRUE((pty.Settings().c_lflag & ICANON) != 0) << "read by lines";
    ::kill(pty.Pid(), SIGTERM);
    const ExitStatus status = pty.Finish();
    EXPECT_EQ(status.signal, SIGTERM);
    EXPECT_EQ(pty.Output(), ThroughTerminal(kBannerBytes + kPrompt + "\r\n"))
        << Printable(pty.Output());
    EXPECT_TRUE(SameSettings(pty.Settings(), before));
  }
}

// Started with SIGINT ignored (a background job of a shell without job
// control), the run keeps it ignored: Ctrl+C at the teletype breaks nothing.
TEST(TeletypeBreak, IgnoredInterruptStaysIgnored) {
  PtySession pty(80, 24);
  ASSERT_TRUE(pty.IsOpen());
  ChildSetup setup = OnTheTerminal(pty, "dumb");
  setup.ignoredSignals = {SIGINT};
  ASSERT_TRUE(pty.Start(setup));
  ASSERT_TRUE(pty.WaitForText(kPrompt)) << Printable(pty.Output());
  pty.Type("\x03");
  ASSERT_TRUE(pty.WaitForText("^C")) << Printable(pty.Output());
  pty.Type("0\n");
  const ExitStatus status = pty.Finish();
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(pty.Output(), ThroughTerminal(kBannerBytes + kPrompt + "^C0\n"))
      << Printable(pty.Output());
}

}  // namespace
}  // namespace valscope::test
