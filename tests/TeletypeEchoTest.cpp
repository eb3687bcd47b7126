// The echo rule of a teletype that shows what is typed: after a read has
// handed out the line end of an entry, standard output up to and including
// the next line feed is that entry's echo and is left out; everything else
// is written as it comes, and the run knows whether it left a row open.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/TeletypeEcho.h"
#include "tests/support/TerminalBytes.h"

namespace valscope {
namespace {

struct Step {
  bool read;  // a read of standard input handed the bytes out; else they are written
  std::string bytes;
};

struct EchoCase {
  const char* name;
  std::vector<Step> steps;
  std::string shown;  // what of the writes reaches the terminal
  bool rowOpen;
};

void PrintTo(const EchoCase& c, std::ostream* out) {
  *out << c.name;
}

Step Read(std::string bytes) {
  return {true, std::move(bytes)};
}
Step Write(std::string bytes) {
  return {false, std::move(bytes)};
}

const std::string kAnswer255 = " 255      0 K : 255      0 M : 255     FF\r\n\r\n";
const std::string kRedo = "\r\nRedo from start\r\n";

class TeletypeEchoRule : public ::testing::TestWithParam<EchoCase> {};

TEST_P(TeletypeEchoRule, LeavesOutTheEchoOfEachEntryOnly) {
  const EchoCase& c = GetParam();
  TeletypeEcho echo;
  std::string shown;
  for (const Step& step : c.steps) {
    if (step.read) {
      echo.AfterRead(reinterpret_cast<const std::uint8_t*>(step.bytes.data()), step.bytes.size());
    } else {
      const std::size_t left = echo.EchoAtStart(step.bytes.data(), step.bytes.size());
      ASSERT_LE(left, step.bytes.size());
      shown += step.bytes.substr(left);
    }
  }
  EXPECT_EQ(shown, c.shown) << test::Printable(shown);
  EXPECT_EQ(echo.RowOpen(), c.rowOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TeletypeEchoRule,
    ::testing::Values(
        EchoCase{"NothingReadYet", {Write("Value ")}, "Value ", true},
        EchoCase{"EntryThenItsAnswer",
                 {Write("Value "), Read("255\n"), Write("255\r\n" + kAnswer255 + "Value ")},
                 "Value " + kAnswer255 + "Value ",
                 true},
        EchoCase{"EchoInPieces",
                 {Read("12\n"), Write("1"), Write("2"), Write("\r"), Write("\n"), Write("Value ")},
                 "Value ",
                 true},
        // The terminal ended the row of an empty entry: the run's last row is closed.
        EchoCase{"EmptyEntry", {Write("Value "), Read("\n"), Write("\r\n")}, "Value ", false},
        EchoCase{"RedoFromStart",
                 {Read("12x\n"), Write("12x\r\n" + kRedo), Write("Value ")},
                 kRedo + "Value ",
                 true},
        EchoCase{"ControlCharacterInTheEntry",
                 {Read("3\x01\n"), Write("3\x01\r\n" + kRedo)},
                 kRedo,
                 false},
        // The run of a line with a tab ends at the tab, and the entry only at its line end.
        EchoCase{"TabInTheEntry",
                 {Read("1\t"), Read("2\n"), Write("1       2\r\n" + kAnswer255)},
                 kAnswer255,
                 false},
        // A line that the terminal handed over without its end (Ctrl+D in
        // the line): no echo until the end comes.
        EchoCase{"LineWithoutItsEnd",
                 {Read("12"), Write("\r\nError 62\r\n")},
                 "\r\nError 62\r\n",
                 false},
        EchoCase{"LineEndComesLater",
                 {Read("12"), Read("3\n"), Write("123\r\n" + kAnswer255)},
                 kAnswer255,
                 false},
        // The line feed of a carriage return and line feed is no entry of its own.
        EchoCase{"CarriageReturnAndLineFeed",
                 {Read("5\r"), Write("5\r\nA\r\n"), Read("\n"), Write("\r\nError 62\r\n")},
                 "A\r\n\r\nError 62\r\n",
                 false},
        EchoCase{"LineFeedAfterAnEntry",
                 {Read("5\r"), Write("5\r\nA\r\n"), Read("\n"), Read("\n"), Write("\r\nB")},
                 "A\r\nB",
                 true},
        EchoCase{"BreakLeavesTheRowOpen",
                 {Write("Value "), Read("\x03"), Write("*Break*")},
                 "Value *Break*",
                 true},
        EchoCase{"EmptyWrite", {Read("7\n"), Write(""), Write("7\r\nZ")}, "Z", true}),
    [](const ::testing::TestParamInfo<EchoCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace valscope
