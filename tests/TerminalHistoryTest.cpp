// The built program run from an interactive shell in real terminals (xterm,
// kitty, and tmux with scroll-on-clear on and off), as a user runs it, and
// the terminal's whole history read back afterwards: scrollback and window.
// The history must read as a plain line-oriented program leaves it through
// the same steps: the shell's text before the run, every row the run showed
// and the shell's next prompt, each exactly once and in order, whatever the
// window's size did meanwhile. Blank rows are left out of the comparison
// everywhere: the run's empty lines, the key line's row when the key line is
// off, and the rows that a terminal leaves blank on a resize.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/fuzz/ProgramTranscript.h"
#include "tests/support/ConverterSource.h"
#include "tests/support/EntryLines.h"
#include "tests/support/KittySession.h"
#include "tests/support/NumberedRows.h"
#include "tests/support/ProcessWait.h"
#include "tests/support/Tmux.h"
#include "tests/support/UrxvtSession.h"
#include "tests/support/XtermSession.h"

namespace valscope::test {
namespace {

const std::string kBinary = VALSCOPE_BINARY;
constexpr int kColumns = 80;
// The start of the key line's labels, which no row may hold after a run.
const std::string kKeyLabels = "1       2       3";
const std::string kKeyPrompt = "Hit any key to return to system";

using fuzz::ConversionLine;

// A named pipe that a batch run reads as its standard input, fed by the
// test. The test holds both of its ends, so the run's open never waits and
// the run sees its end only when the test has given it: a run cannot end
// before the test has stopped it, however fast the machine is.
class NumberPipe {
 public:
  explicit NumberPipe(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) != 0) return;
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Room for every entry of a case at once, so a write never waits.
    if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 1 << 20);
  }
  ~NumberPipe() { Close(); }
  NumberPipe(const NumberPipe&) = delete;
  NumberPipe& operator=(const NumberPipe&) = delete;

  bool Open() const { return fd_ >= 0; }
  // True when every byte went into the pipe.
  bool Give(const std::string& bytes) {
    return fd_ >= 0 &&
           ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // The test's ends closed: the run reads the end after the bytes given.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// The bytes the process has written so far, or -1 when they cannot be read.
long BytesWritten(const std::string& pid) {
  std::ifstream io("/proc/" + pid + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

// A line as the window's rows show it: cut at the window's edge. A terminal
// that keeps a wrapped line as one (kitty) gives it back whole; it is cut
// the same way.
std::vector<std::string> WindowRows(const std::string& line) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at == 0 || at < line.size(); at += kColumns) {
    std::string row = line.substr(at, kColumns);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> NonBlankRows(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines)
    for (const std::string& row : WindowRows(line))
      if (!row.empty()) rows.push_back(row);
  return rows;
}

// The keys the cases press, named for each terminal's driver.
enum class Key { kEnter, kKeyLine, kBreak, kHome, kEnd, kEndOfFile, kEscape, kAny };

// One terminal with an interactive shell (prompt "$ ") started in a
// directory of its own.
class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual bool Ready() = 0;
  virtual std::string Problem() { return {}; }
  virtual void Text(const std::string& text) = 0;
  virtual void Press(Key key) = 0;
  virtual bool Resize(int rows) = 0;
  virtual bool ResizeTo(int columns, int rows) = 0;
  virtual std::vector<std::string> History() = 0;
  virtual pid_t ShellPid() = 0;
};

// A key's name for xdotool (the X terminals) and for tmux's send-keys.
struct KeyName {
  const char* xdotool;
  const char* tmux;
};

KeyName NameOf(Key key) {
  switch (key) {
    case Key::kEnter:
      return {"Return", "Enter"};
    case Key::kKeyLine:
      return {"ctrl+t", "C-t"};
    case Key::kBreak:
      return {"ctrl+c", "C-c"};
    case Key::kHome:
      return {"Home", "Home"};
    case Key::kEnd:
      return {"End", "End"};
    case Key::kEndOfFile:
      return {"ctrl+d", "C-d"};
    case Key::kEscape:
      return {"Escape", "Escape"};
    case Key::kAny:
      break;
  }
  return {"x", "x"};
}

// A terminal in a window of an X server of its own (XtermSession,
// KittySession).
template <typename Session>
class XTerminal : public Terminal {
 public:
  XTerminal(int rows, const std::string& dir, int savedLines)
      : session_(kColumns, rows, dir, savedLines) {}
  bool Ready() override { return session_.Ready(); }
  std::string Problem() override { return session_.Problem(); }
  void Text(const std::string& text) override { session_.Text(text); }
  void Press(Key key) override { session_.Keys(NameOf(key).xdotool); }
  bool Resize(int rows) override { return session_.Resize(kColumns, rows); }
  bool ResizeTo(int columns, int rows) override { return session_.Resize(columns, rows); }
  std::vector<std::string> History() override { return session_.History(); }
  pid_t ShellPid() override { return session_.ShellPid(); }

 private:
  Session session_;
};

class TmuxTerminal : public Terminal {
 public:
  TmuxTerminal(int rows, const std::string& dir, bool scrollOnClear, int savedLines)
      : tmux_(kColumns, rows,
              "cd " + Quote(dir) + " && exec env TERM=tmux-256color LC_ALL=C.UTF-8 'PS1=$ ' sh -i",
              savedLines) {
    tmux_.ScrollOnClear(scrollOnClear);
  }
  bool Ready() override {
    return tmux_.WaitFor([&] {
      const auto lines = History();
      return !lines.empty() && lines.back() == "$";
    });
  }
  void Text(const std::string& text) override { tmux_.Text(text); }
  void Press(Key key) override { tmux_.Keys(NameOf(key).tmux); }
  bool Resize(int rows) override { return tmux_.Resize(kColumns, rows); }
  bool ResizeTo(int columns, int rows) override { return tmux_.Resize(columns, rows); }
  std::vector<std::string> History() override { return TextLines(tmux_.History()); }
  pid_t ShellPid() override { return static_cast<pid_t>(std::atol(tmux_.PanePid().c_str())); }

 private:
  TmuxSession tmux_;
};

enum class Kind { kXterm, kTmuxScrollOnClear, kTmuxNoScrollOnClear, kKitty, kUrxvt };

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::kXterm:
      return "Xterm";
    case Kind::kTmuxScrollOnClear:
      return "TmuxScrollOnClear";
    case Kind::kTmuxNoScrollOnClear:
      return "TmuxNoScrollOnClear";
    case Kind::kUrxvt:
      return "Urxvt";
    case Kind::kKitty:
      break;
  }
  return "Kitty";
}

// What a case does, a step at a time. Each step also says what it adds to
// the history of a plain line-oriented program: the rows of a line typed at
// the shell, the run's banner and prompt rows, an entry and its conversion.
struct Step {
  enum Type {
    kShell,        // a command line typed at the shell's prompt
    kOutput,       // lines that the command writes
    kStart,        // the run shows its banner and its first prompt
    kEntry,        // text typed at the prompt, keys, Enter, and the conversion of value
    kBadEntry,     // text typed at the prompt that is refused
    kZero,         // 0 and Enter: the run ends
    kKeyLine,      // the key line switched on
    kBreak,        // text typed, then Ctrl+C: the report and the key prompt
    kAnyKey,       // a key at the key prompt: the run ends
    kEndOfFile,    // Ctrl+D for a plain program reading the terminal
    kResize,       // the window's new number of rows
    kSameSize,     // SIGWINCH to the program, its size unchanged
    kEndOfShell,   // the shell's command line has run; its prompt is back
    kTyped,        // keys, then text typed at the prompt, no Enter: the entry being edited
    kEnter,        // Enter on the entry shown, text, and the conversion of value
    kWindow,       // the window's new columns and rows
    kKeyLineOnly,  // the key line switched on in a window too small to show it
    kStreamStop,   // a batch run of 1 to value and 0 from a pipe, stopped mid-stream, then fg
    kStop,         // the run stopped at its prompt, then fg: the prompt drawn again below
  };
  Type type;
  std::string text;
  int value = 0;
  std::vector<Key> keys = {};  // pressed before Enter
  std::vector<std::string> lines = {};
  int columns = 0;
};

Step AtShell(const std::string& command) {
  return {Step::kShell, command};
}
Step Output(std::vector<std::string> lines) {
  return {Step::kOutput, "", 0, {}, std::move(lines)};
}
Step Start() {
  return {Step::kStart, ""};
}
Step Entry(int value, const std::string& typed = "", std::vector<Key> keys = {}) {
  return {Step::kEntry, typed.empty() ? std::to_string(value) : typed, value, std::move(keys)};
}
Step BadEntry(const std::string& typed) {
  return {Step::kBadEntry, typed};
}
Step Zero() {
  return {Step::kZero, "0"};
}
Step KeyLine() {
  return {Step::kKeyLine, ""};
}
Step Break(const std::string& typed) {
  return {Step::kBreak, typed};
}
Step AnyKey() {
  return {Step::kAnyKey, ""};
}
Step EndOfFile() {
  return {Step::kEndOfFile, ""};
}
Step NewSize(int rows) {
  return {Step::kResize, "", rows};
}
Step SameSize() {
  return {Step::kSameSize, ""};
}
Step EndOfShell() {
  return {Step::kEndOfShell, ""};
}
Step Typed(const std::string& text, std::vector<Key> keys = {}) {
  return {Step::kTyped, text, 0, std::move(keys)};
}
Step Enter(int value) {
  return {Step::kEnter, std::to_string(value), value};
}
Step NewWindow(int columns, int rows) {
  return {Step::kWindow, "", rows, {}, {}, columns};
}
Step KeyLineOnly() {
  return {Step::kKeyLineOnly, ""};
}
Step StreamStopped(int entries) {
  return {Step::kStreamStop, "./valscope < numbers", entries};
}
Step Stop() {
  return {Step::kStop, ""};
}

std::vector<std::string> Numbers(int first, int last) {
  std::vector<std::string> lines;
  for (int n = first; n <= last; ++n) lines.push_back(std::to_string(n));
  return lines;
}

std::vector<Step> Entries(int first, int last) {
  std::vector<Step> steps;
  for (int value = first; value <= last; ++value) steps.push_back(Entry(value));
  return steps;
}

std::vector<Step> Resizes(const std::vector<int>& rows) {
  std::vector<Step> steps;
  steps.reserve(rows.size());
  for (int r : rows) steps.push_back(NewSize(r));
  return steps;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> rows;
  for (int r = from; from < to ? r <= to : r >= to; r += from < to ? 1 : -1) rows.push_back(r);
  return rows;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

struct HistoryCase {
  std::string name;
  int rows;  // the window's rows at the start (80 columns)
  std::vector<Step> steps;
  // Standard output is a pipe whose reader writes to the same terminal: the
  // echo of an entry ends the prompt's row (the prompt came through the
  // pipe), and the output's copy of the entry comes on the next row, as for
  // `printf 'Value '; read line; echo "$line"` through the same pipe.
  bool outputCopied = false;
  // The terminals the case runs in; none: every terminal but urxvt.
  std::vector<Kind> only = {};
  // The rows the terminal keeps above its window.
  int savedLines = 2000;
};

// The shell's lines of a stopped job: its report, "$ fg" and the job's
// command that fg prints.
constexpr std::size_t kStopLines = 3;
// The terminals that stop a run that streams, and the rows they keep for it.
const std::vector<Kind> kStreamKinds = {Kind::kXterm, Kind::kTmuxScrollOnClear};
constexpr int kStreamEntries = 12000;
constexpr int kStreamSavedLines = 40000;

const std::string kLongEntry = std::string(239, '0') + "5";
const std::vector<Key> kHomeEndFiveTimes = {Key::kHome, Key::kEnd, Key::kHome, Key::kEnd,
                                            Key::kHome, Key::kEnd, Key::kHome, Key::kEnd,
                                            Key::kHome, Key::kEnd};

const std::string kTwoRowEntry =
    "1234567890123456789012345678901234567890"
    "1234567890123456789012345678901234567890";
const std::string kRowWideEntry = std::string(74, '7');
// The terminals of the cases that change the window's width: one that cuts
// its rows, and two that wrap them anew.
const std::vector<Kind> kChangingWidth = {Kind::kXterm, Kind::kTmuxScrollOnClear, Kind::kKitty};

const std::vector<HistoryCase>& Cases() {
  static const std::vector<HistoryCase> cases = {
      // The shell's text before a run, the run and the prompt after it, and
      // a second run after the first.
      {"RunAfterShellOutput80x24",
       24,
       {AtShell("seq 101 105; ./valscope"), Output(Numbers(101, 105)), Start(), Entry(7), Zero(),
        AtShell("./valscope"), Start(), Entry(7), Zero()}},
      {"RunAfterShellOutput80x25",
       25,
       {AtShell("seq 101 105; ./valscope"), Output(Numbers(101, 105)), Start(), Entry(7), Zero(),
        AtShell("./valscope"), Start(), Entry(7), Zero()}},
      // A batch run whose input switches the key line, so that it draws on
      // the terminal; its output goes to a file.
      {"BatchRunThatDraws80x24",
       24,
       {AtShell("seq 301 305; printf '1\\n\\024\\n0\\n' | ./valscope > o.txt; echo END"),
        Output(Numbers(301, 305)), Output({"END"}), EndOfShell()}},
      // Changes of size while the program waits, with eleven entries made.
      {"GrowShrinkAndBack", 24,
       Join({{AtShell("./valscope"), Start()}, Entries(1, 11), Resizes({30, 12, 24}), {Zero()}})},
      {"OneRowStepsDown", 24,
       Join({{AtShell("./valscope"), Start()}, Entries(1, 11), Resizes(Range(23, 12)), {Zero()}})},
      {"OneRowStepsUp", 12,
       Join({{AtShell("./valscope"), Start()}, Entries(1, 11), Resizes(Range(13, 24)), {Zero()}})},
      {"SignalWithoutResize", 24,
       Join({{AtShell("./valscope"), Start()}, Entries(1, 11), {SameSize(), SameSize(), Zero()}})},
      // A plain program through the same changes of size: the terminal's
      // own handling keeps each of its lines once.
      {"PlainProgramGrowShrinkAndBack", 24,
       Join({{AtShell("seq 1 40; cat"), Output(Numbers(1, 40))},
             Resizes({30, 12, 24}),
             {EndOfFile()}})},
      {"PlainProgramOneRowStepsDown", 24,
       Join({{AtShell("seq 1 40; cat"), Output(Numbers(1, 40))},
             Resizes(Range(23, 12)),
             {EndOfFile()}})},
      {"PlainProgramOneRowStepsUp", 12,
       Join({{AtShell("seq 1 40; cat"), Output(Numbers(1, 40))},
             Resizes(Range(13, 24)),
             {EndOfFile()}})},
      // The break with the key line on and the prompt on the scroll area's
      // last row: the key prompt over the key line's row.
      {"BreakWithKeyLine80x25", 25,
       Join({{AtShell("./valscope"), Start()}, Entries(1, 7), {KeyLine(), Break("12"), AnyKey()}})},
      {"BreakWithKeyLine80x24", 24,
       Join({{AtShell("./valscope"), Start()}, Entries(1, 7), {KeyLine(), Break("12"), AnyKey()}})},
      // Entries with the key line on: every scroll under it, the key line
      // drawn once a write, never carried into the scrollback. Enough
      // entries that the rows above the key line fill and scroll under it
      // (a key line not erased before the line feeds leaves its labels on
      // the row that moves up, right of the line drawn there).
      {"EntriesUnderTheKeyLine80x25", 25,
       Join({{AtShell("./valscope"), Start(), KeyLine()}, Entries(1, 10), {Zero()}})},
      // Windows of a few rows.
      {"Window80x2", 2, Join({{AtShell("./valscope"), Start()}, Entries(1, 3), {Zero()}})},
      {"Window80x4", 4, Join({{AtShell("./valscope"), Start()}, Entries(1, 3), {Zero()}})},
      {"Window80x4LongEntryHomeEnd",
       4,
       {AtShell("./valscope"), Start(), Entry(1), Entry(5, kLongEntry, kHomeEndFiveTimes), Zero()}},
      // Standard output a pipe whose reader writes to the same terminal.
      {"ThroughTee80x24",
       24,
       {AtShell("./valscope | tee log"), Start(), Entry(1), BadEntry("x"), Entry(2), Zero()},
       true},
      // A narrower and a wider window with an entry of two rows being
      // edited: it stays drawn and editable.
      {"TwoRowEntryNarrowedAndWidened",
       24,
       {AtShell("seq 101 103; ./valscope"), Output(Numbers(101, 103)), Start(), Typed(kTwoRowEntry),
        NewWindow(60, 24), NewWindow(80, 24), Typed("3", {Key::kEscape}), Enter(3), Zero()},
       false,
       kChangingWidth},
      // A row as wide as the window, written over with blanks, narrowed.
      {"BlanksWrittenNarrowed",
       24,
       {AtShell("seq 101 103; ./valscope"), Output(Numbers(101, 103)), Start(), Entry(2047),
        Typed(kRowWideEntry), Typed("34", {Key::kEscape}), NewWindow(60, 24), NewWindow(80, 24),
        Enter(34), Zero()},
       false,
       kChangingWidth},
      // A shorter window with the key line on: a row below the cursor.
      {"KeyLineShorterWindow",
       24,
       {AtShell("./valscope"), Start(), KeyLine(), Entry(100), NewSize(20), Entry(5), Zero()},
       false,
       kChangingWidth},
      // A window of one row with the key line on keeps every row.
      {"OneRowWindowWithKeyLine",
       1,
       {AtShell("./valscope"), Start(), KeyLineOnly(), Entry(12), Zero()},
       false,
       {Kind::kXterm, Kind::kTmuxScrollOnClear}},
      // The key line through a wider and taller, then a narrower and
      // shorter window: no piece of it is left.
      {"KeyLineThroughWiderThenNarrower",
       24,
       {AtShell("./valscope"), Start(), Entry(1), Entry(2), KeyLine(), NewWindow(100, 30),
        NewWindow(60, 20), Entry(3), Zero()},
       false,
       {Kind::kUrxvt, Kind::kXterm, Kind::kTmuxScrollOnClear, Kind::kKitty}},
      // SIGTSTP (as Ctrl+Z sends it) while a batch run streams to the
      // terminal, then fg: every entry once and in order, the shell's lines
      // whole between two of the run's rows.
      {"StopWhileStreaming80x24",
       24,
       {StreamStopped(kStreamEntries)},
       false,
       kStreamKinds,
       kStreamSavedLines},
      {"StopWhileStreaming80x25",
       25,
       {StreamStopped(kStreamEntries)},
       false,
       kStreamKinds,
       kStreamSavedLines},
      // A stop at the prompt with the key line on: the key line leaves with
      // the stop and comes back with the prompt below the shell's lines.
      {"StopAtPromptWithKeyLine80x24", 24,
       Join({{AtShell("./valscope"), Start()}, Entries(1, 3), {KeyLine(), Stop(), Zero()}})},
  };
  return cases;
}

struct Param {
  Kind kind;
  std::size_t index;  // in Cases()
};

void PrintTo(const Param& p, std::ostream* out) {
  *out << KindName(p.kind) << " " << Cases()[p.index].name;
}

class TerminalHistory : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    const Kind kind = GetParam().kind;
    if (kind == Kind::kXterm && !HaveXterm())
      GTEST_SKIP() << "xterm, Xvfb or xdotool is not installed";
    if (kind == Kind::kKitty && !HaveKitty())
      GTEST_SKIP() << "kitty, Xvfb or xdotool is not installed";
    if (kind == Kind::kUrxvt && !HaveUrxvt())
      GTEST_SKIP() << "urxvt, Xvfb or xdotool is not installed";
    if ((kind == Kind::kTmuxScrollOnClear || kind == Kind::kTmuxNoScrollOnClear) && !HaveTmux())
      GTEST_SKIP() << "tmux is not installed";
    char dirTemplate[] = "/tmp/valscope-history-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
    Shell("ln -s " + Quote(kBinary) + " " + Quote(dir_ + "/valscope"));
  }
  void TearDown() override {
    terminal_.reset();
    if (!dir_.empty()) Shell("rm -rf " + Quote(dir_));
  }

  std::unique_ptr<Terminal> Open(int rows, int savedLines) {
    switch (GetParam().kind) {
      case Kind::kXterm:
        return std::make_unique<XTerminal<XtermSession>>(rows, dir_, savedLines);
      case Kind::kTmuxScrollOnClear:
        return std::make_unique<TmuxTerminal>(rows, dir_, true, savedLines);
      case Kind::kTmuxNoScrollOnClear:
        return std::make_unique<TmuxTerminal>(rows, dir_, false, savedLines);
      case Kind::kUrxvt:
        return std::make_unique<XTerminal<UrxvtSession>>(rows, dir_, savedLines);
      case Kind::kKitty:
        break;
    }
    return std::make_unique<XTerminal<KittySession>>(rows, dir_, savedLines);
  }

  // The shell's children: the program, or the pipeline's commands.
  std::string Children() {
    return Trimmed(Shell("pgrep -P " + std::to_string(terminal_->ShellPid()) + " 2>/dev/null"));
  }
  bool Idle() { return Children().empty(); }

  // The history once the program has read every byte sent to it (keys, the
  // terminal's answers), waits for the next key with nothing else to do (not
  // for an answer, however slow the terminal is to give it) and the history
  // has stayed the same for three reads in a row: a redraw after a change of
  // size has been written.
  std::vector<std::string> Settled() {
    std::vector<std::string> last = terminal_->History();
    int same = 0;
    PollUntil(
        [&] {
          std::vector<std::string> now = terminal_->History();
          same = now == last ? same + 1 : 0;
          last = std::move(now);
          const std::string program = Trimmed(Shell(
              "pgrep -x valscope -P " + std::to_string(terminal_->ShellPid()) + " 2>/dev/null"));
          return same >= 2 && UnreadInput(device_) == 0 &&
                 (program.empty() ||
                  WaitsWithoutDeadline(static_cast<pid_t>(std::atol(program.c_str()))));
        },
        std::chrono::milliseconds(5000), std::chrono::milliseconds(120));
    return last;
  }

  static long Count(const std::vector<std::string>& rows, const std::string& row) {
    return std::count(rows.begin(), rows.end(), row);
  }

  // Waits until the row has come as often as the plain history holds it
  // and the history's last row is the one given (the next prompt); the key
  // line, when it is on, stands below it.
  bool WaitForRowThenLast(const std::string& row, const std::string& last) {
    const long wanted = Count(expected_, row);
    return PollUntil([&] {
      std::vector<std::string> rows = NonBlankRows(terminal_->History());
      std::erase_if(rows, [](const std::string& r) { return r.find(kKeyLabels) != r.npos; });
      return Count(rows, row) >= wanted && !rows.empty() && rows.back() == last;
    });
  }
  bool WaitForRow(const std::string& row) {
    const long wanted = Count(expected_, row);
    return PollUntil([&] { return Count(NonBlankRows(terminal_->History()), row) >= wanted; });
  }
  bool WaitForLabels() {
    return PollUntil([&] {
      for (const std::string& line : terminal_->History())
        if (line.find(kKeyLabels) != std::string::npos) return true;
      return false;
    });
  }
  // The run has ended, and the shell's prompt has come (on a row of its own
  // unless the screen is garbled, which the comparison of the histories
  // shows).
  bool WaitForShell() {
    if (!PollUntil([&] { return Idle(); })) return false;
    PollUntil(
        [&] {
          const std::vector<std::string> rows = NonBlankRows(terminal_->History());
          return !rows.empty() && rows.back() == "$";
        },
        std::chrono::milliseconds(2000));
    return true;
  }
  void Add(const std::string& line) {
    for (const std::string& row : WindowRows(line))
      if (!row.empty()) expected_.push_back(row);
  }

  // SIGTSTP to the run's job, as Ctrl+Z sends it, and fg once the shell has
  // reported the stop.
  void StopAndContinue() {
    const std::string program = Children();
    ASSERT_FALSE(program.empty());
    const long reports = StopReports();
    ASSERT_EQ(::kill(-static_cast<pid_t>(std::atol(program.c_str())), SIGTSTP), 0);
    ASSERT_TRUE(PollUntil([&] {
      const std::vector<std::string> rows = NonBlankRows(terminal_->History());
      return StopReports() > reports && !rows.empty() && rows.back() == "$";
    })) << NumberedRows(terminal_->History());
    terminal_->Text("fg");
    terminal_->Press(Key::kEnter);
  }
  long StopReports() {
    const std::vector<std::string> rows = NonBlankRows(terminal_->History());
    return std::count_if(rows.begin(), rows.end(), IsStopReport);
  }
  static bool IsStopReport(const std::string& row) {
    return row.starts_with("[1] + Stopped") || row.starts_with("[1]+  Stopped");
  }
  // The shell's lines of the stop that the history shows at the row, when
  // they are whole: the report of the job (its command after the blanks),
  // the fg typed and the job's command that fg prints.
  static std::vector<std::string> StopLinesAt(const std::vector<std::string>& rows,
                                              std::size_t at) {
    std::vector<std::string> wanted = {"[1] + Stopped ... ./valscope", "$ fg", "./valscope"};
    if (at + kStopLines > rows.size()) return wanted;
    const std::string& report = rows[at];
    const std::string& job = rows[at + 2];
    const std::size_t blanks = report.find_first_not_of(' ', report.find("Stopped") + 7);
    const bool whole = IsStopReport(report) && job.starts_with("./valscope") &&
                       blanks != std::string::npos && report.substr(blanks) == job &&
                       rows[at + 1] == "$ fg";
    if (!whole) return wanted;
    return {rows.begin() + static_cast<long>(at),
            rows.begin() + static_cast<long>(at + kStopLines)};
  }

  // Does the step and adds what it leaves in a plain history. A step that
  // does not come to its end within its time is a failure of the case.
  void Do(const Step& step) {
    switch (step.type) {
      case Step::kShell:
        terminal_->Text(step.text);
        terminal_->Press(Key::kEnter);
        // The prompt's row is the command's row.
        expected_.back() = "$ " + step.text;
        break;
      case Step::kOutput:
        for (const std::string& line : step.lines) Add(line);
        ASSERT_TRUE(WaitForRow(step.lines.back())) << NumberedRows(terminal_->History());
        break;
      case Step::kStart:
        Add(kBannerLine1);
        Add(kBannerLine2);
        expected_.emplace_back("Value");
        ASSERT_TRUE(WaitForRowThenLast(kBannerLine2, "Value"))
            << NumberedRows(terminal_->History());
        break;
      case Step::kEntry: {
        terminal_->Text(step.text);
        expected_.pop_back();
        Add("Value " + step.text);
        if (!step.keys.empty()) {
          ASSERT_TRUE(WaitForRow(expected_.back())) << NumberedRows(terminal_->History());
          for (const Key key : step.keys) terminal_->Press(key);
          Settled();
        }
        terminal_->Press(Key::kEnter);
        if (copied_) Add(step.text);
        Add(ConversionLine(step.value));
        expected_.emplace_back("Value");
        ASSERT_TRUE(WaitForRowThenLast(ConversionLine(step.value), "Value"))
            << NumberedRows(terminal_->History());
        break;
      }
      case Step::kBadEntry:
        terminal_->Text(step.text);
        terminal_->Press(Key::kEnter);
        expected_.pop_back();
        Add("Value " + step.text);
        if (copied_) Add(step.text);
        Add("Redo from start");
        expected_.emplace_back("Value");
        ASSERT_TRUE(WaitForRowThenLast("Redo from start", "Value"))
            << NumberedRows(terminal_->History());
        break;
      case Step::kZero:
        terminal_->Text(step.text);
        terminal_->Press(Key::kEnter);
        expected_.back() = "Value 0";
        if (copied_) Add(step.text);
        expected_.emplace_back("$");
        ASSERT_TRUE(WaitForShell()) << NumberedRows(terminal_->History());
        break;
      case Step::kKeyLine:
        terminal_->Press(Key::kKeyLine);
        ASSERT_TRUE(WaitForLabels()) << NumberedRows(terminal_->History());
        break;
      case Step::kBreak:
        terminal_->Text(step.text);
        terminal_->Press(Key::kBreak);
        expected_.back() = "Value " + step.text + "*Break*";
        expected_.push_back(kKeyPrompt);
        ASSERT_TRUE(PollUntil([&] {
          for (const std::string& line : terminal_->History())
            if (line.starts_with(kKeyPrompt)) return true;
          return false;
        })) << NumberedRows(terminal_->History());
        break;
      case Step::kAnyKey:
        // Keys that come before the program waits for one are dropped: a key
        // again until the run ends.
        ASSERT_TRUE(PollUntil(
            [&] {
              terminal_->Press(Key::kAny);
              return PollUntil([&] { return Idle(); }, std::chrono::milliseconds(300));
            },
            std::chrono::milliseconds(5000), std::chrono::milliseconds(1)))
            << NumberedRows(terminal_->History());
        expected_.emplace_back("$");
        ASSERT_TRUE(WaitForShell()) << NumberedRows(terminal_->History());
        break;
      case Step::kEndOfFile:
        terminal_->Press(Key::kEndOfFile);
        expected_.emplace_back("$");
        ASSERT_TRUE(WaitForShell()) << NumberedRows(terminal_->History());
        break;
      case Step::kResize:
        ASSERT_TRUE(terminal_->Resize(step.value)) << "the window did not take the size";
        Settled();
        break;
      case Step::kSameSize: {
        const std::string program = Children();
        ASSERT_FALSE(program.empty());
        ASSERT_EQ(::kill(static_cast<pid_t>(std::atol(program.c_str())), SIGWINCH), 0);
        Settled();
        break;
      }
      case Step::kEndOfShell:
        expected_.emplace_back("$");
        ASSERT_TRUE(WaitForShell()) << NumberedRows(terminal_->History());
        break;
      case Step::kTyped: {
        // The keys are read before the text comes (an Esc and a digit at
        // once are one key, Alt and the digit).
        for (const Key key : step.keys) terminal_->Press(key);
        if (!step.keys.empty()) Settled();
        terminal_->Text(step.text);
        const std::string shown = WindowRows("Value " + step.text).front();
        ASSERT_TRUE(PollUntil([&] { return Count(NonBlankRows(terminal_->History()), shown) > 0; }))
            << NumberedRows(terminal_->History());
        Settled();
        break;
      }
      case Step::kEnter:
        terminal_->Press(Key::kEnter);
        expected_.pop_back();
        Add("Value " + step.text);
        Add(ConversionLine(step.value));
        expected_.emplace_back("Value");
        ASSERT_TRUE(WaitForRowThenLast(ConversionLine(step.value), "Value"))
            << NumberedRows(terminal_->History());
        break;
      case Step::kWindow:
        ASSERT_TRUE(terminal_->ResizeTo(step.columns, step.value))
            << "the window did not take the size";
        Settled();
        break;
      case Step::kKeyLineOnly:
        terminal_->Press(Key::kKeyLine);
        Settled();
        break;
      case Step::kStreamStop: {
        // The entries up to the last tenth are there when the run takes
        // its first; the rest and the 0 come after the fg.
        const int first = step.value - step.value / 10;
        NumberPipe pipe(dir_ + "/numbers");
        ASSERT_TRUE(pipe.Open()) << "no named pipe";
        terminal_->Text(step.text);
        terminal_->Press(Key::kEnter);
        expected_.back() = "$ " + step.text;
        Add(kBannerLine1);
        Add(kBannerLine2);
        expected_.emplace_back("Value");
        ASSERT_TRUE(WaitForRowThenLast(kBannerLine2, "Value"))
            << NumberedRows(terminal_->History());
        const std::string program = Children();
        ASSERT_FALSE(program.empty());
        const long before = BytesWritten(program);
        ASSERT_TRUE(pipe.Give(EntryLines(1, first)));
        // The stop comes once the run has written a few rows of its
        // conversions, so that most of them are still to write.
        ASSERT_TRUE(PollUntil(
            [&] {
              if (before < 0)
                return Count(NonBlankRows(terminal_->History()), ConversionLine(1)) > 0;
              return BytesWritten(program) > before + 2000;
            },
            std::chrono::milliseconds(10000), std::chrono::milliseconds(1)))
            << NumberedRows(terminal_->History());
        ASSERT_NO_FATAL_FAILURE(StopAndContinue());
        ASSERT_TRUE(pipe.Give(EntryLines(first + 1, step.value) + "0\n"));
        pipe.Close();
        expected_.pop_back();
        for (int n = 1; n <= step.value; ++n) {
          Add("Value " + std::to_string(n));
          Add(ConversionLine(n));
        }
        expected_.emplace_back("Value 0");
        expected_.emplace_back("$");
        ASSERT_TRUE(PollUntil([&] { return Idle(); }, std::chrono::milliseconds(60000)));
        ASSERT_TRUE(WaitForShell()) << NumberedRows(terminal_->History());
        // The shell's lines stand where the stop came: between two rows of
        // the plain history, which is the same before and after them, and
        // before the last entry the run had when it was stopped.
        const std::vector<std::string> rows = NonBlankRows(terminal_->History());
        const auto report = std::find_if(rows.begin(), rows.end(), IsStopReport);
        ASSERT_NE(report, rows.end()) << NumberedRows(terminal_->History());
        EXPECT_TRUE(std::find(report, rows.end(), "Value " + std::to_string(first)) != rows.end())
            << "the stop came after the run had written every entry it had";
        const std::size_t at = static_cast<std::size_t>(report - rows.begin());
        const std::vector<std::string> lines = StopLinesAt(rows, at);
        expected_.insert(expected_.begin() + static_cast<long>(std::min(at, expected_.size())),
                         lines.begin(), lines.end());
        break;
      }
      case Step::kStop: {
        ASSERT_NO_FATAL_FAILURE(StopAndContinue());
        // The prompt is drawn again below the job's command.
        std::size_t at = 0;
        ASSERT_TRUE(PollUntil([&] {
          const std::vector<std::string> rows = NonBlankRows(terminal_->History());
          const auto report = std::find_if(rows.rbegin(), rows.rend(), IsStopReport);
          if (report == rows.rend()) return false;
          at = static_cast<std::size_t>(rows.rend() - report) - 1;
          return rows.size() > at + kStopLines && rows[at + kStopLines] == "Value";
        })) << NumberedRows(terminal_->History());
        Settled();
        const std::vector<std::string> lines = StopLinesAt(NonBlankRows(terminal_->History()), at);
        expected_.insert(expected_.end(), lines.begin(), lines.end());
        expected_.emplace_back("Value");
        break;
      }
    }
  }

  std::string dir_;
  std::unique_ptr<Terminal> terminal_;
  std::string device_;                 // the terminal device of the shell and the program
  bool copied_ = false;                // entries copied to the terminal by the output's reader
  std::vector<std::string> expected_;  // the plain history's non-blank rows so far
};

// The case's steps one after another, then the whole history compared with
// the plain one. The key prompt holds only its text, and no label of the key
// line is left anywhere.
TEST_P(TerminalHistory, HoldsEveryRowOnceInOrder) {
  const HistoryCase& c = Cases()[GetParam().index];
  // A terminal under a loaded machine now and then fails to map its window
  // or start its shell in time: that is the machine's, not the program's,
  // so the start is tried again before the case fails.
  for (int attempt = 0; attempt < 3; ++attempt) {
    terminal_.reset();
    terminal_ = Open(c.rows, c.savedLines);
    if (terminal_->Ready()) break;
  }
  ASSERT_TRUE(terminal_->Ready()) << "the terminal or its shell did not start: "
                                  << terminal_->Problem();
  device_ = DeviceOf(terminal_->ShellPid());
  copied_ = c.outputCopied;
  expected_ = {"$"};
  for (const Step& step : c.steps) {
    ASSERT_NO_FATAL_FAILURE(Do(step));
  }
  const std::vector<std::string> history = Settled();
  const std::vector<std::string> rows = NonBlankRows(history);
  EXPECT_EQ(rows, expected_) << "history:\n" << NumberedRows(history);
  for (const std::string& line : history) {
    EXPECT_EQ(line.find(kKeyLabels), std::string::npos) << "a key line label left: " << line;
    if (line.starts_with(kKeyPrompt)) {
      EXPECT_EQ(line, kKeyPrompt) << "the key prompt's row holds only its text";
    }
  }
}

std::vector<Param> AllParams() {
  std::vector<Param> params;
  for (const Kind kind : {Kind::kXterm, Kind::kTmuxScrollOnClear, Kind::kTmuxNoScrollOnClear,
                          Kind::kKitty, Kind::kUrxvt})
    for (std::size_t i = 0; i < Cases().size(); ++i) {
      const std::vector<Kind>& only = Cases()[i].only;
      const bool runs = only.empty() ? kind != Kind::kUrxvt
                                     : std::find(only.begin(), only.end(), kind) != only.end();
      if (runs) params.push_back({kind, i});
    }
  return params;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalHistory, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& param) {
                           return KindName(param.param.kind) + "_" +
                                  Cases()[param.param.index].name;
                         });

}  // namespace
}  // namespace valscope::test
