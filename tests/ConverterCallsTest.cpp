// The converter's calls into the run time as a run shows them: which
// operation each call is and what standard output received while it ran,
// against the order the program must keep (the banner; per entry the prompt,
// the store and the close of the input statement and the end test; for a
// value that is not zero its conversion line item by item, each quotient,
// remainder and the hexadecimal text worked out just before it is printed,
// then the empty line; the end on a zero or an empty entry, the report when
// the input ends). Each call gives its own offset, the run time holds it as
// the place of the call, and the offsets grow in the order of the calls.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "converter/ConverterLoop.h"
#include "platform/virtual/VirtualPlatform.h"
#include "runtime/ObservedCalls.h"
#include "tests/support/ConverterSource.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// A call as the run shows it. A call that never returns (the input
// statement that meets the end of the input) is the run's last, with what
// was written after the last call that returned.
struct Call {
  std::string operation;
  std::string written;
  bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* os) {
  *os << call.operation << " writing \"" << call.written << "\"";
}

const char* const kUnderWay = "(under way at the end)";

// A call of the expected order, with the part of the program it plays: a
// part that comes again in the loop is the same call, with the same offset.
struct Step {
  Call call;
  std::string part;
};

using Steps = std::vector<Step>;

Steps operator+(Steps first, const Steps& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::string NumberItem(std::int32_t value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

std::string HexDigits(std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return text;
}

Steps Banner() {
  return {{{"PrintItem", std::string(kBannerLine1) + "\r\n"}, "banner line 1"},
          {{"PrintItem", std::string(kBannerLine2) + "\r\n"}, "banner line 2"}};
}

// One entry read: the prompt and the line, then the end test. Each refused
// line before it is closed like any entry line, an empty line and "Redo from
// start" follow it, and the prompt comes again.
Steps Entry(const std::string& line, const std::vector<std::string>& refused = {}) {
  std::string written;
  for (const std::string& bad : refused) written += "Value " + bad + "\r\n\r\nRedo from start\r\n";
  written += "Value " + line + "\r\n";
  return {{{"InputStatement", written}, "input statement"},
          {{"InputStore", ""}, "input store"},
          {{"InputClose", ""}, "input close"},
          {{"LongCompare", ""}, "end test"}};
}

// The conversion line of a value and the empty line under it.
Steps Conversion(std::int32_t value) {
  constexpr std::int32_t kKilo = 1024;
  constexpr std::int32_t kMega = 1048576;
  const std::string gap = "    ";
  return {
      {{"PrintItem", NumberItem(value)}, "value"},
      {{"PrintItem", gap}, "gap before K"},
      {{"LongDivide", ""}, "K quotient worked out"},
      {{"PrintItem", NumberItem(value / kKilo)}, "K quotient"},
      {{"PrintItem", "K :"}, "K label"},
      {{"LongRemainder", ""}, "K remainder worked out"},
      {{"PrintItem", NumberItem(value % kKilo)}, "K remainder"},
      {{"PrintItem", gap}, "gap before M"},
      {{"LongDivide", ""}, "M quotient worked out"},
      {{"PrintItem", NumberItem(value / kMega)}, "M quotient"},
      {{"PrintItem", "M :"}, "M label"},
      {{"LongRemainder", ""}, "M remainder worked out"},
      {{"PrintItem", NumberItem(value % kMega)}, "M remainder"},
      {{"PrintItem", gap}, "gap before hex"},
      {{"HexText", ""}, "hex text worked out"},
      {{"PrintItem", HexDigits(value) + "\r\n"}, "hex text"},
      {{"PrintItem", "\r\n"}, "empty line"},
  };
}

Steps End() {
  return {{{"EndProgram", ""}, "end"}};
}

// The input ends at the prompt: error 62 reported at the input statement.
Steps EndOfInput() {
  return {{{kUnderWay, "Value " + InputErrorReport(62)}, "input statement"}};
}

struct Observed {
  Call call;
  std::uint16_t site = 0;   // the offset the converter gave
  std::uint16_t place = 0;  // the offset the run time held as the place of the call
};

// Follows the converter's calls, each carried out by the run time, with
// what it wrote and the place that the run time holds after it.
class CallRecorder final : public CallObserver {
 public:
  CallRecorder(Runtime& rt, VirtualPlatform& vp, std::vector<Observed>& calls)
      : rt_(rt), vp_(vp), calls_(calls) {}

  void Called(const char* operation, std::uint16_t site) override {
    calls_.push_back(
        Observed{{operation, WrittenSinceLastCall()}, site, rt_.frame.location.offset});
  }

  // After the run: EndProgram's place, which it takes as the run ends, or
  // the call under way when the run ended inside it.
  void RunEnded() {
    const std::uint16_t place = rt_.frame.location.offset;
    std::string rest = WrittenSinceLastCall();
    if (!calls_.empty() && calls_.back().call.operation == "EndProgram") {
      calls_.back().place = place;
      calls_.back().call.written += rest;  // nothing, after the end
    } else {
      calls_.push_back(Observed{{kUnderWay, std::move(rest)}, place, place});
    }
  }

 private:
  std::string WrittenSinceLastCall() {
    const std::string& output = vp_.Output();
    std::string since = output.substr(seen_);
    seen_ = output.size();
    return since;
  }

  Runtime& rt_;
  VirtualPlatform& vp_;
  std::vector<Observed>& calls_;
  std::size_t seen_ = 0;
};

// The converter's calls for the redirected input, to the end of the run.
std::vector<Observed> CallsFor(const std::string& input) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = input;
  StartedRuntime started(vp);
  vp.ClearOutput();
  std::vector<Observed> calls;
  CallRecorder recorder(started.rt(), vp, calls);
  ObservedCalls converterCalls(started.rt(), recorder);
  EXPECT_EQ(ExitCodeOf([&] { RunConverter(converterCalls); }), 0);
  recorder.RunEnded();
  return calls;
}

struct RunCase {
  const char* name;
  std::string input;
  Steps steps;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<RunCase>& RunCases() {
  static const std::vector<RunCase> cases = {
      {"ValueThenZero", "255\r0\r", Banner() + Entry("255") + Conversion(255) + Entry("0") + End()},
      {"ZeroAtOnce", "0\r", Banner() + Entry("0") + End()},
      {"EmptyEntry", "\r", Banner() + Entry("") + End()},
      {"NegativeAndHex", "-1025\r&HFFFF&\r0\r",
       Banner() + Entry("-1025") + Conversion(-1025) + Entry("&HFFFF&") + Conversion(65535) +
           Entry("0") + End()},
      {"Extremes", "2147483647\r-2147483648\r0\r",
       Banner() + Entry("2147483647") + Conversion(2147483647) + Entry("-2147483648") +
           Conversion(-2147483647 - 1) + Entry("0") + End()},
      {"RefusedEntries", "12x\r1,2\r7\r0\r",
       Banner() + Entry("7", {"12x", "1,2"}) + Conversion(7) + Entry("0") + End()},
      {"InputEndsAfterAValue", "255\r", Banner() + Entry("255") + Conversion(255) + EndOfInput()},
  };
  return cases;
}

// The calls of the observed or the expected steps.
template <class Item>
std::vector<Call> CallsOf(const std::vector<Item>& items) {
  std::vector<Call> calls;
  calls.reserve(items.size());
  for (const Item& item : items) calls.push_back(item.call);
  return calls;
}

class ConverterRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ConverterRun, MakesTheCallsInTheProgramsOrder) {
  EXPECT_EQ(CallsOf(CallsFor(GetParam().input)), CallsOf(GetParam().steps));
}

// The place the run time holds after a call, or at the end of the run for
// the call under way, is the offset the call gave.
TEST_P(ConverterRun, EachCallIsThePlaceOfItsOwnOffset) {
  for (const Observed& o : CallsFor(GetParam().input)) {
    EXPECT_EQ(o.place, o.site) << testing::PrintToString(o.call);
  }
}

// From one call to the next the offset grows, but where the loop goes back
// from the empty line to the input statement.
TEST_P(ConverterRun, OffsetsGrowInTheOrderOfTheCalls) {
  const std::vector<Observed> calls = CallsFor(GetParam().input);
  const Steps& steps = GetParam().steps;
  ASSERT_EQ(calls.size(), steps.size());
  for (std::size_t i = 1; i < calls.size(); ++i) {
    if (steps[i - 1].part == "empty line") continue;
    EXPECT_LT(calls[i - 1].site, calls[i].site) << steps[i - 1].part << " before " << steps[i].part;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, ConverterRun, ::testing::ValuesIn(RunCases()),
                         [](const ::testing::TestParamInfo<RunCase>& param) {
                           return std::string(param.param.name);
                         });

// Over every run, each part of the program is one call with an offset of
// its own: the same part has the same offset each time round the loop, and
// two parts never share one.
TEST(ConverterCalls, EachPartOfTheProgramHasAnOffsetOfItsOwn) {
  std::map<std::string, std::set<std::uint16_t>> sitesOfPart;
  std::map<std::uint16_t, std::set<std::string>> partsOfSite;
  for (const RunCase& c : RunCases()) {
    const std::vector<Observed> calls = CallsFor(c.input);
    ASSERT_EQ(calls.size(), c.steps.size()) << c.name;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      sitesOfPart[c.steps[i].part].insert(calls[i].site);
      partsOfSite[calls[i].site].insert(c.steps[i].part);
    }
  }
  for (const auto& [part, sites] : sitesOfPart) EXPECT_EQ(sites.size(), 1u) << part;
  for (const auto& [site, parts] : partsOfSite) EXPECT_EQ(parts.size(), 1u) << site;
}

}  // namespace
}  // namespace valscope::test
