/*
 * Checks that the terminal's answer ESC [ row ; column R is found among other input bytes, and
 * that cut-off or similar sequences are not taken for it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/CursorReport.h"

namespace valscope {
namespace {

TEST(CursorReportTest, FindsTheAnswerAmongTypedBytes) {
  struct Case {
    std::string bytes;
    std::uint16_t row, column;
    std::size_t begin, end;
  };
  // In the second case the answer follows two typed bytes, so begin is 2 and end, one past the R,
  // is 9; 25;1 becomes 24 and 0, counted from 0.
  const Case cases[] = {
      {"\x1b[5;10R", 4, 9, 0, 7},         {"ab\x1b[25;1Rc", 24, 0, 2, 9},
      {"\x1b[A\x1b[3;4R", 2, 3, 3, 9},  // an arrow key before the answer
      {"\x1b\x1b[0;0R", 0, 0, 1, 7},    // 0 counts as 1
      {"\x1b[99999;7R", 65534, 6, 0, 10},
  };
  for (const Case& c : cases) {
    const std::optional<CursorReport> report = FindCursorReport(c.bytes);
    ASSERT_TRUE(report.has_value()) << c.bytes;
    EXPECT_EQ(report->row, c.row);
    EXPECT_EQ(report->column, c.column);
    EXPECT_EQ(report->begin, c.begin);
    EXPECT_EQ(report->end, c.end);
  }
}

TEST(CursorReportTest, IncompleteOrOtherSequencesAreNoAnswer) {
  // Five digits are still read, as 99999 above shows, but the six of 123456 make no answer.
  for (const char* bytes : {"", "abc", "\x1b[5;", "\x1b[5;10", "\x1b[5R", "\x1b[;5R", "\x1b[5;10~",
                            "\x1b[123456;1R", "\x1bO5;1R"}) {
    EXPECT_EQ(FindCursorReport(bytes), std::nullopt) << bytes;
  }
}

}  // namespace
}  // namespace valscope
