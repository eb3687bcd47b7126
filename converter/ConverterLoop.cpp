#include "converter/ConverterLoop.h"

#include "base/PaddedText.h"
#include "runtime/ObservedCalls.h"
#include "runtime/RuntimeCalls.h"

namespace valscope {
namespace {

// A string constant: its descriptor, known at compile time, over the text
// kept in whole aligned 16-byte words, which a padded run reads without a
// test of its page.
template <PaddedText Text>
constexpr StringDescriptor kText{static_cast<std::uint16_t>(Text.kLength), Text.bytes};

constexpr std::uint16_t VARIABLE_AREA = 0x0040;
// The selector of the converter's code, which every call's place names.
constexpr std::uint16_t CONVERTER_CODE_SEGMENT = 0x0001;

// The place of one of the converter's calls.
constexpr CallSite At(ConverterCall call) {
  return CallSite{CONVERTER_CODE_SEGMENT, call};
}

// The module's option word as its compiler set it; the frame reads only its
// MODULE_OPTION_CONFLICT bits, which are not both set.
constexpr std::uint16_t CONVERTER_OPTIONS = 0x1086;
static_assert((CONVERTER_OPTIONS & MODULE_OPTION_CONFLICT) != MODULE_OPTION_CONFLICT);

// The converter's one variable and its constants.
constexpr LongVariable kValue{VARIABLE_AREA};
constexpr const StringDescriptor& kBanner1 =
    kText<"       Input value using <&H> prefix and <&> suffix if HEX">;
constexpr const StringDescriptor& kBanner2 = kText<"                  Null or zero entry will end">;
constexpr const StringDescriptor& kPrompt = kText<"Value ">;
constexpr const StringDescriptor& kGap = kText<"    ">;
constexpr const StringDescriptor& kKilo = kText<"K :">;
constexpr const StringDescriptor& kMega = kText<"M :">;
constexpr const StringDescriptor& kEmpty = kText<"">;
// One field, a long, with no question mark after the prompt.
constexpr auto kValueFieldBytes = InputFieldList::Make(INPUT_NO_QUESTION, {TYPE_LONG});
constexpr InputFieldList kValueFields{kValueFieldBytes.data()};
constexpr Long KILO_DIVISOR = 0x400;
constexpr Long MEGA_DIVISOR = 0x100000;

// A semicolon code is for an item with more to follow in the same statement, an end code for the
// last one.
constexpr PrintEntryCode PRINT_STRING_END = MakePrintCode(TYPE_STRING, SEP_END);
constexpr PrintEntryCode PRINT_LONG_SEMICOLON = MakePrintCode(TYPE_LONG, SEP_SEMICOLON);
constexpr PrintEntryCode PRINT_STRING_SEMICOLON = MakePrintCode(TYPE_STRING, SEP_SEMICOLON);

}  // namespace

template <class Calls>
void RunConverter(Calls& rt) {
  rt.PrintItem(PRINT_STRING_END, kBanner1, At(CALL_PRINT_BANNER_1));
  rt.PrintItem(PRINT_STRING_END, kBanner2, At(CALL_PRINT_BANNER_2));
  for (;;) {
    rt.InputStatement(kPrompt, kValueFields, At(CALL_INPUT_STATEMENT));
    rt.InputStore(TYPE_LONG, kValue, At(CALL_INPUT_STORE));
    rt.InputClose(At(CALL_INPUT_CLOSE));
    // The variable is read once a pass: nothing between its store and the
    // pass's end writes it.
    const Long value = rt.Value(kValue);
    if (rt.LongCompare(value, 0, At(CALL_COMPARE_WITH_ZERO))) rt.EndProgram(At(CALL_END_PROGRAM));
    rt.PrintItem(PRINT_LONG_SEMICOLON, value, At(CALL_PRINT_VALUE));
    rt.PrintItem(PRINT_STRING_SEMICOLON, kGap, At(CALL_PRINT_KILO_GAP));
    const Long kilo = rt.LongDivide(value, KILO_DIVISOR, At(CALL_DIVIDE_BY_KILO));
    rt.PrintItem(PRINT_LONG_SEMICOLON, kilo, At(CALL_PRINT_KILO_QUOTIENT));
    rt.PrintItem(PRINT_STRING_SEMICOLON, kKilo, At(CALL_PRINT_KILO_LABEL));
    const Long kiloRest = rt.LongRemainder(value, KILO_DIVISOR, At(CALL_REMAINDER_BY_KILO));
    rt.PrintItem(PRINT_LONG_SEMICOLON, kiloRest, At(CALL_PRINT_KILO_REMAINDER));
    rt.PrintItem(PRINT_STRING_SEMICOLON, kGap, At(CALL_PRINT_MEGA_GAP));
    const Long mega = rt.LongDivide(value, MEGA_DIVISOR, At(CALL_DIVIDE_BY_MEGA));
    rt.PrintItem(PRINT_LONG_SEMICOLON, mega, At(CALL_PRINT_MEGA_QUOTIENT));
    rt.PrintItem(PRINT_STRING_SEMICOLON, kMega, At(CALL_PRINT_MEGA_LABEL));
    const Long megaRest = rt.LongRemainder(value, MEGA_DIVISOR, At(CALL_REMAINDER_BY_MEGA));
    rt.PrintItem(PRINT_LONG_SEMICOLON, megaRest, At(CALL_PRINT_MEGA_REMAINDER));
    rt.PrintItem(PRINT_STRING_SEMICOLON, kGap, At(CALL_PRINT_HEX_GAP));
    const StringDescriptor* hex = rt.HexText(value, At(CALL_HEX_TEXT));
    rt.PrintItem(PRINT_STRING_END, hex, At(CALL_PRINT_HEX_TEXT));
    rt.PrintItem(PRINT_STRING_END, kEmpty, At(CALL_PRINT_EMPTY_LINE));
  }
}

template void RunConverter<RuntimeCalls>(RuntimeCalls& rt);
template void RunConverter<ObservedCalls>(ObservedCalls& rt);

void ConverterLoop(RuntimeCalls& rt) {
  RunConverter(rt);
}

const ModuleHeader kConverterModule = {
    {'V', 'A', 'L', 'S', 'C', 'O', 'P', 'E'},
    /*lineTable=*/0,
    /*variableAreaStart=*/VARIABLE_AREA,
    /*variableAreaEnd=*/VARIABLE_AREA + 16,
    /*clearedAreaStart=*/VARIABLE_AREA,
    /*frameSize=*/0,
    /*optionFlags=*/CONVERTER_OPTIONS,
    /*codeSegment=*/CONVERTER_CODE_SEGMENT,
    &ConverterLoop,
};

const ModuleHeader* const kProgramModules[] = {&kConverterModule, nullptr};

}  // namespace valscope
