// The built program in tmux windows of the sizes a new user has (80 x 24,
// 80 x 25, 120 x 40, 79 x 24 and short ones), and while the window changes
// size: the text mode (80 x 25 here) is placed on the window as it fits,
// with the key line on the window's last row when the window is short and
// every row cut at a narrow window's edge; and after every end the shell
// writes on a fresh row below everything the run showed. The same over a
// slow link, where every answer of the terminal comes late.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/fuzz/ProgramTranscript.h"
#include "tests/support/ConverterSource.h"
#include "tests/support/FileText.h"
#include "tests/support/NumberedRows.h"
#include "tests/support/SlowLink.h"
#include "tests/support/Tmux.h"

namespace valscope::test {
namespace {

const std::string kBinary = VALSCOPE_BINARY;
const std::string kKeyLine =
    "1       2       3       4       5       6       7       8       9       10";

using fuzz::ConversionLine;

// What the 80 x 25 mode shows, from the lines the run has written since it
// started at the top: the last 24 rows in the view above the key line, each
// line wrapped at 80 columns, the cursor after the last one (the prompt).
class ModeText {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kViewRows = 24;

  ModeText() : lines_{kBannerLine1, kBannerLine2}, prompt_("Value ") {}

  void Type(const std::string& text) { prompt_ += text; }
  // Enter on a line that holds the value (typed with any leading zeros).
  void Enter(int value) {
    lines_.push_back(prompt_);
    lines_.push_back(ConversionLine(value));
    lines_.emplace_back("");
    prompt_ = "Value ";
  }
  void ToggleKeyLine() { keyLine_ = !keyLine_; }

  // The 25 rows of the mode.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows = ViewRows();
    rows.resize(kViewRows);
    rows.push_back(keyLine_ ? kKeyLine : "");
    return rows;
  }
  int CursorRow() const { return static_cast<int>(ViewRows().size()) - 1; }
  int CursorColumn() const { return static_cast<int>(prompt_.size()) % kColumns; }

 private:
  std::vector<std::string> ViewRows() const {
    std::vector<std::string> rows;
    std::vector<std::string> all = lines_;
    all.push_back(prompt_);
    for (const std::string& line : all) {
      for (std::size_t at = 0; at == 0 || at < line.size(); at += kColumns) {
        rows.push_back(line.substr(at, kColumns));
      }
    }
    if (rows.size() > kViewRows) rows.erase(rows.begin(), rows.end() - kViewRows);
    return rows;
  }

  std::vector<std::string> lines_;
  std::string prompt_;
  bool keyLine_ = false;
};

// The mode placed on a window: from the top left when the window has the
// rows for it; else the key line on the window's last row and, above it, a
// band of the rows above the key line that moves only as far as it must to
// show the cursor's row, and never below the view's last row. Rows are cut
// at the window's edge, as tmux shows them (without trailing blanks).
struct Placed {
  std::vector<std::string> rows;
  std::string cursor;  // "column,row" as tmux reports it
};

class Placement {
 public:
  Placed Show(const ModeText& mode, int columns, int windowRows) {
    const std::vector<std::string> modeRows = mode.Rows();
    const int total = static_cast<int>(modeRows.size());
    const auto cut = [&](int row) {
      std::string text = modeRows[static_cast<std::size_t>(row)];
      text = text.substr(0, static_cast<std::size_t>(columns));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    Placed placed;
    int cursorRow = mode.CursorRow();
    if (windowRows >= total) {
      top_ = 0;
      for (int row = 0; row < windowRows; ++row) placed.rows.push_back(row < total ? cut(row) : "");
    } else {
      const int band = windowRows - 1;
      top_ = std::min(top_, total - 1 - band);
      top_ = std::min(top_, cursorRow);
      top_ = std::max(top_, cursorRow - band + 1);
      for (int row = top_; row < top_ + band; ++row) placed.rows.push_back(cut(row));
      placed.rows.push_back(cut(total - 1));
      cursorRow -= top_;
    }
    placed.cursor = std::to_string(std::min(mode.CursorColumn(), columns - 1)) + "," +
                    std::to_string(cursorRow);
    return placed;
  }

 private:
  int top_ = 0;  // the mode's row at the band's top
};

struct WindowSize {
  int columns;
  int rows;
};

std::string SizeName(const WindowSize& size) {
  return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

// A window of the size, with the run in it or at the far end of a slow link
// from it (what the window sends reaches the run the delay later).
struct PlacementCase {
  WindowSize size;
  std::chrono::milliseconds linkDelay{0};  // 0: no link
};

std::string CaseName(const PlacementCase& c) {
  return "Window" + SizeName(c.size) + (c.linkDelay.count() > 0 ? "OverASlowLink" : "");
}

void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << CaseName(c);
}

class TerminalPlacement : public ::testing::TestWithParam<PlacementCase> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    char dirTemplate[] = "/tmp/valscope-placement-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
  }
  // What a new window runs: the run's command, or the terminal's end of a
  // new slow link, at whose far end Started starts the run.
  std::string InWindow(const std::string& run) {
    if (GetParam().linkDelay.count() == 0) return run;
    link_.emplace(GetParam().linkDelay);
    return link_->TerminalEnd();
  }
  bool Started(TmuxSession& s, const std::string& run) {
    return !link_ || link_->Start(run, s.Format("#{pane_tty}"));
  }
  // The size that the run has been told.
  std::string RunSize(TmuxSession& s) const { return link_ ? link_->RunSize() : s.DeviceSize(); }
  void TearDown() override {
    if (!dir_.empty()) Shell("rm -rf " + dir_);
  }
  // The window full of old text, or cleared for a size that the program
  // adopts (it starts where the cursor is); then the program, a line of the
  // shell after it, and the terminal's settings before and after.
  std::string Command(const WindowSize& size) const {
    const bool adopted = size.columns == 80 && size.rows == 25;
    const std::string oldText = "i=0; while [ $i -lt " + std::to_string(2 * size.rows) +
                                " ]; do printf '%" + std::to_string(size.columns - 1) +
                                "s\\n' '' | tr ' ' o; i=$((i+1)); done; ";
    return "env TERM=tmux-256color LC_ALL=C.UTF-8 sh -c " +
           Quote("stty -g > " + dir_ + "/before; " +
                 (adopted ? std::string("printf '\\033[H\\033[2J'; ") : oldText) + kBinary +
                 "; echo AFTER-RUN; stty -g > " + dir_ + "/after; sleep 30");
  }
  bool ShowsMode(TmuxSession& s, const ModeText& mode, const WindowSize& size) {
    const Placed expected = placement_.Show(mode, size.columns, size.rows);
    const bool shown = s.WaitFor([&] {
      return s.Size() == SizeName(size) && s.Screen() == expected.rows &&
             s.Cursor() == expected.cursor;
    });
    EXPECT_TRUE(shown) << "expected, cursor " << expected.cursor << ":\n"
                       << NumberedRows(expected.rows) << "shown, cursor " << s.Cursor() << ":\n"
                       << NumberedRows(s.Screen());
    return shown;
  }
  static void Enter(TmuxSession& s, ModeText& mode, const std::string& typed, int value) {
    s.Text(typed);
    s.Keys("Enter");
    mode.Type(typed);
    mode.Enter(value);
  }
  bool Ended(TmuxSession& s) {
    return s.WaitFor([&] { return !FileText(dir_ + "/after").empty(); });
  }
  // The shell's line after the run comes on a row of its own, at column 1:
  // the rows right above it, or nothing when there is no such row.
  static std::vector<std::string> RowsAboveTheShell(TmuxSession& s, std::size_t count) {
    const std::vector<std::string> rows = s.Screen();
    std::size_t at = 0;
    while (at < rows.size() && rows[at] != "AFTER-RUN") ++at;
    EXPECT_LT(at, rows.size()) << NumberedRows(rows);
    if (at >= rows.size() || at < count) return {};
    return std::vector<std::string>(rows.begin() + static_cast<long>(at - count),
                                    rows.begin() + static_cast<long>(at));
  }
  void ExpectSettingsKept() const {
    EXPECT_EQ(FileText(dir_ + "/after"), FileText(dir_ + "/before"));
  }
  std::string dir_;
  Placement placement_;
  std::optional<SlowLink> link_;
};

// Nine entries (the first longer than the window is wide), the key line,
// then 12 and Ctrl+C: the key prompt and the report stay in view, and after
// a key the shell writes on a fresh row below them.
TEST_P(TerminalPlacement, SessionBreakAndTheShellAfterIt) {
  const WindowSize size = GetParam().size;
  TmuxSession s(size.columns, size.rows, InWindow(Command(size)));
  ASSERT_TRUE(Started(s, Command(size)));
  ModeText mode;
  ASSERT_TRUE(ShowsMode(s, mode, size)) << "old text cleared at the reset";
  Enter(s, mode, std::string(83, '0') + "5", 5);
  for (int value = 1; value <= 8; ++value) Enter(s, mode, std::to_string(value), value);
  ASSERT_TRUE(ShowsMode(s, mode, size));
  s.Keys("C-t");
  mode.ToggleKeyLine();
  ASSERT_TRUE(ShowsMode(s, mode, size)) << "the key line on the window's last row";
  s.Text("12");
  s.Keys("C-c");
  EXPECT_TRUE(s.WaitFor([&] {
    const std::vector<std::string> rows = s.Screen();
    for (std::size_t row = 3; row + 1 < rows.size(); ++row) {
      if (rows[row] == "Value 12*Break*" &&
          rows[row + 1].starts_with("Hit any key to return to system") && rows[row - 1].empty() &&
          rows[row - 2] == ConversionLine(8) && rows[row - 3] == "Value 8")
        return true;
    }
    return false;
  })) << "the report and the key prompt in view:\n"
      << NumberedRows(s.Screen());
  ASSERT_TRUE(s.WaitFor([&] {
    s.Keys("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return !FileText(dir_ + "/after").empty();
  }));
  const std::vector<std::string> above = RowsAboveTheShell(s, 2);
  ASSERT_EQ(above.size(), 2u) << NumberedRows(s.Screen());
  EXPECT_EQ(above[0], "Value 12*Break*");
  EXPECT_TRUE(above[1].starts_with("Hit any key to return to system")) << above[1];
  ExpectSettingsKept();
  EXPECT_TRUE(s.CursorVisible());
}

// The window changes size while the program waits, through every size and
// back to the first; an entry longer than the narrow windows are wide at
// the start, and between the changes the key line switched and three
// entries. Each time the rows stay where tmux moved them: the line being
// typed and the key line are shown, and in the end the history holds every
// entry once, in order.
TEST_P(TerminalPlacement, ResizesKeepEveryRowOnceWhereTheTerminalMovedIt) {
  const WindowSize start = GetParam().size;
  TmuxSession s(start.columns, start.rows, InWindow(Command(start)));
  ASSERT_TRUE(Started(s, Command(start)));
  ModeText mode;
  ASSERT_TRUE(ShowsMode(s, mode, start));
  Enter(s, mode, std::string(83, '0') + "5", 5);
  for (int value = 1; value <= 2; ++value) Enter(s, mode, std::to_string(value), value);
  ASSERT_TRUE(ShowsMode(s, mode, start));
  const WindowSize path[] = {{50, 15}, {120, 40}, {80, 10}, {120, 20},
                             {79, 24}, {80, 24},  {80, 25}, start};
  int value = 100;
  // Whether a row of the window shows the row, cut at the window's edge.
  const auto showing = [&](const std::string& row, const WindowSize& size) {
    std::string cut = row.substr(0, static_cast<std::size_t>(size.columns));
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    for (const std::string& shown : s.Screen())
      if (shown == cut) return true;
    return false;
  };
  const auto shows = [&](const std::string& row, const WindowSize& size) {
    return s.WaitFor([&] { return s.Size() == SizeName(size) && showing(row, size); });
  };
  for (const WindowSize& size : path) {
    SCOPED_TRACE(SizeName(size));
    // Keys typed before the run has been told the size (later over the link)
    // would be drawn for the old size.
    ASSERT_TRUE(s.Resize(size.columns, size.rows));
    ASSERT_TRUE(s.WaitFor([&] { return RunSize(s) == SizeName(size); })) << RunSize(s);
    ASSERT_TRUE(shows("Value", size)) << NumberedRows(s.Screen());
    s.Keys("C-t");
    ASSERT_TRUE(shows(kKeyLine, size)) << NumberedRows(s.Screen());
    for (int entry = 0; entry < 3; ++entry, ++value) {
      s.Text(std::to_string(value));
      s.Keys("Enter");
      ASSERT_TRUE(shows(ConversionLine(value), size)) << NumberedRows(s.Screen());
    }
    s.Keys("C-t");
    // Taken before the next change: a key that the program takes after
    // tmux has resized its screen is drawn for the old size.
    ASSERT_TRUE(s.WaitFor([&] { return !showing(kKeyLine, size); })) << NumberedRows(s.Screen());
  }
  s.Text("0");
  s.Keys("Enter");
  ASSERT_TRUE(Ended(s));
  EXPECT_EQ(RowsAboveTheShell(s, 1), std::vector<std::string>{"Value 0"})
      << NumberedRows(s.Screen());
  const std::string history = s.History();
  for (int entry = 100; entry < value; ++entry) {
    const std::string line = "\nValue " + std::to_string(entry) + "\n";
    const std::size_t at = history.find(line);
    EXPECT_NE(at, std::string::npos) << line << history;
    EXPECT_EQ(history.find(line, at + 1), std::string::npos) << "once: " << line << history;
  }
  EXPECT_EQ(history.find(kKeyLine), std::string::npos) << "no key line left: " << history;
  ExpectSettingsKept();
}

// Input from a pipe on a window full of text: the report comes on the
// bottom row, and the shell's next line comes on a row of its own below it.
TEST_P(TerminalPlacement, ShellWritesBelowTheReport) {
  const WindowSize size = GetParam().size;
  struct EndCase {
    const char* input;  // for printf
    std::vector<std::string> last;
  };
  const EndCase cases[] = {
      {"1\\r2\\r3\\r4\\r5\\r",
       {"Value",
        "Error 62 occurred in module VALSCOPE at address " + AddressOfCall(CALL_INPUT_STATEMENT)}},
      {"1\\r2\\r3\\r4\\r5\\r12\\003", {"Value 12*Break*"}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.last.back());
    const std::string run = "env TERM=tmux-256color LC_ALL=C.UTF-8 sh -c " +
                            Quote("seq 100; printf '" + std::string(c.input) + "' | " + kBinary +
                                  "; echo AFTER-RUN; sleep 30");
    TmuxSession s(size.columns, size.rows, InWindow(run));
    ASSERT_TRUE(Started(s, run));
    ASSERT_TRUE(s.WaitForText("AFTER-RUN")) << NumberedRows(s.Screen());
    EXPECT_EQ(RowsAboveTheShell(s, c.last.size()), c.last) << NumberedRows(s.Screen());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TerminalPlacement,
    ::testing::Values(PlacementCase{{80, 24}}, PlacementCase{{80, 25}}, PlacementCase{{120, 40}},
                      PlacementCase{{79, 24}}, PlacementCase{{80, 16}}, PlacementCase{{80, 10}},
                      // Longer than the short wait for an answer: the terminal's
                      // first answer comes after it, and each after it too.
                      PlacementCase{{80, 24}, std::chrono::milliseconds(300)}),
    [](const ::testing::TestParamInfo<PlacementCase>& param) { return CaseName(param.param); });

// The window becomes shorter (and narrower, so that tmux's own reflow of the
// long key prompt row differs from the program's drawing) while the key
// prompt waits on the mode's last row, over the key line: the report above
// it stays in view, in the band at the bottom, and the prompt's row is cut.
struct Shrink {
  WindowSize first;
  WindowSize next;
};

void PrintTo(const Shrink& shrink, std::ostream* out) {
  *out << SizeName(shrink.first) << " to " << SizeName(shrink.next);
}

class TerminalKeyPrompt : public ::testing::TestWithParam<Shrink> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(TerminalKeyPrompt, StaysInViewWithTheReportWhenTheWindowShrinks) {
  // Named, not a structured binding: the lambdas below use them.
  const WindowSize& first = GetParam().first;
  const WindowSize& next = GetParam().next;
  TmuxSession s(first.columns, first.rows,
                "env TERM=tmux-256color LC_ALL=C.UTF-8 sh -c " +
                    Quote("printf '\\033[H\\033[2J'; " + kBinary + "; sleep 30"));
  ASSERT_TRUE(s.WaitForText("Value"));
  for (int value = 1; value <= 9; ++value) {
    s.Text(std::to_string(value));
    s.Keys("Enter");
  }
  s.Keys("C-t");
  s.Text("12");
  s.Keys("C-c");
  ASSERT_TRUE(s.WaitForText("Hit any key to return to system"));
  ASSERT_TRUE(s.Resize(next.columns, next.rows));
  const std::vector<std::string> above = {"Value 9", ConversionLine(9), "", "Value 12*Break*"};
  EXPECT_TRUE(s.WaitFor([&] {
    const std::vector<std::string> rows = s.Screen();
    return s.Size() == SizeName(next) && rows.size() == static_cast<std::size_t>(next.rows) &&
           rows.back().starts_with("Hit any key to return to system") &&
           std::equal(above.begin(), above.end(), rows.end() - 1 - static_cast<long>(above.size()));
  })) << NumberedRows(s.Screen());
}

INSTANTIATE_TEST_SUITE_P(Shrinks, TerminalKeyPrompt,
                         ::testing::Values(Shrink{{80, 25}, {70, 24}}, Shrink{{80, 25}, {70, 10}},
                                           Shrink{{80, 12}, {70, 11}}),
                         [](const ::testing::TestParamInfo<Shrink>& param) {
                           return "From" + SizeName(param.param.first) + "To" +
                                  SizeName(param.param.next);
                         });

}  // namespace
}  // namespace valscope::test
