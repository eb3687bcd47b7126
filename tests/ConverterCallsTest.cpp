// The converter's calls into the run time: each call gives its own offset, the
// run time holds it as the place of the call that a report names, and the
// offsets increase in the order of the calls.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "converter/ConverterLoop.h"
#include "platform/virtual/VirtualPlatform.h"
#include "runtime/ObservedCalls.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

struct Call {
  std::string operation;
  std::uint16_t site = 0;   // the offset the converter gave
  std::uint16_t place = 0;  // the offset the run time held as the place of the call after it
  bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* os) {
  *os << call.operation << " at " << std::hex << call.site << ", place " << call.place;
}

// Follows the converter's calls, each carried out by the run time, with the
// place that the run time holds after it.
class CallRecorder final : public CallObserver {
 public:
  CallRecorder(Runtime& rt, std::vector<Call>& calls) : rt_(rt), calls_(calls) {}

  void Called(const char* operation, std::uint16_t site) override {
    // EndProgram does not return: its place is taken once the run has ended.
    const bool ends = std::string(operation) == "EndProgram";
    calls_.push_back(Call{operation, site, ends ? std::uint16_t{0} : rt_.frame.location.offset});
  }

 private:
  Runtime& rt_;
  std::vector<Call>& calls_;
};

// The converter's calls for the redirected input, to the end of the run.
std::vector<Call> CallsFor(const std::string& input) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = input;
  StartedRuntime started(vp);
  std::vector<Call> calls;
  CallRecorder recorder(started.rt(), calls);
  ObservedCalls converterCalls(started.rt(), recorder);
  EXPECT_EQ(ExitCodeOf([&] { RunConverter(converterCalls); }), 0);
  if (!calls.empty() && calls.back().operation == "EndProgram")
    calls.back().place = started->frame.location.offset;
  return calls;
}

Call At(const char* operation, ConverterCall site) {
  return Call{operation, site, site};
}

TEST(ConverterCalls, EachCallIsThePlaceOfItsOwnOffset) {
  const std::vector<Call> expected = {
      At("PrintItem", CALL_PRINT_BANNER_1),
      At("PrintItem", CALL_PRINT_BANNER_2),
      At("InputStatement", CALL_INPUT_STATEMENT),
      At("InputStore", CALL_INPUT_STORE),
      At("InputClose", CALL_INPUT_CLOSE),
      At("LongCompare", CALL_COMPARE_WITH_ZERO),
      At("PrintItem", CALL_PRINT_VALUE),
      At("PrintItem", CALL_PRINT_KILO_GAP),
      At("LongDivide", CALL_DIVIDE_BY_KILO),
      At("PrintItem", CALL_PRINT_KILO_QUOTIENT),
      At("PrintItem", CALL_PRINT_KILO_LABEL),
      At("LongRemainder", CALL_REMAINDER_BY_KILO),
      At("PrintItem", CALL_PRINT_KILO_REMAINDER),
      At("PrintItem", CALL_PRINT_MEGA_GAP),
      At("LongDivide", CALL_DIVIDE_BY_MEGA),
      At("PrintItem", CALL_PRINT_MEGA_QUOTIENT),
      At("PrintItem", CALL_PRINT_MEGA_LABEL),
      At("LongRemainder", CALL_REMAINDER_BY_MEGA),
      At("PrintItem", CALL_PRINT_MEGA_REMAINDER),
      At("PrintItem", CALL_PRINT_HEX_GAP),
      At("HexText", CALL_HEX_TEXT),
      At("PrintItem", CALL_PRINT_HEX_TEXT),
      At("PrintItem", CALL_PRINT_EMPTY_LINE),
      At("InputStatement", CALL_INPUT_STATEMENT),
      At("InputStore", CALL_INPUT_STORE),
      At("InputClose", CALL_INPUT_CLOSE),
      At("LongCompare", CALL_COMPARE_WITH_ZERO),
      At("EndProgram", CALL_END_PROGRAM),
  };
  EXPECT_EQ(CallsFor("255\r0\r"), expected);
}

// From one call to the next the offset grows, but where the loop goes back
// from the empty line to the input statement; a run that converts a value
// and one that ends at once make every call, each with an offset of its own.
TEST(ConverterCalls, OffsetsIncreaseInCallOrderAndAreDistinct) {
  std::set<std::uint16_t> offsets;
  for (const char* input : {"255\r0\r", "0\r"}) {
    const std::vector<Call> calls = CallsFor(input);
    for (std::size_t i = 0; i < calls.size(); ++i) {
      offsets.insert(calls[i].site);
      if (i > 0 && calls[i - 1].site != CALL_PRINT_EMPTY_LINE) {
        EXPECT_LT(calls[i - 1].site, calls[i].site) << input << ", call " << i;
      }
    }
  }
  EXPECT_EQ(offsets.size(), 24u);
}

}  // namespace
}  // namespace valscope::test
