#include "converter/ConverterLoop.h"

#include "runtime/RuntimeCalls.h"

namespace valscope {
namespace {

// A string constant, its length from the literal.
template <std::size_t N>
StringDescriptor Text(const char (&s)[N]) {
  return StringDescriptor{static_cast<std::uint16_t>(N - 1),
                          reinterpret_cast<const std::uint8_t*>(s)};
}

constexpr std::uint16_t kVariableArea = 0x0040;
// The module's option word as its compiler set it; the frame reads only its
// MODULE_OPTION_CONFLICT bits, which are clear.
constexpr std::uint16_t kConverterOptions = 0x1086;
static_assert((kConverterOptions & MODULE_OPTION_CONFLICT) != MODULE_OPTION_CONFLICT);

// The converter's one variable and its constants.
constexpr LongVariable kValue{kVariableArea};
const StringDescriptor kBanner1 =
    Text("       Input value using <&H> prefix and <&> suffix if HEX");
const StringDescriptor kBanner2 = Text("                  Null or zero entry will end");
const StringDescriptor kPrompt = Text("Value ");
const StringDescriptor kGap = Text("    ");
const StringDescriptor kKilo = Text("K :");
const StringDescriptor kMega = Text("M :");
const StringDescriptor kEmpty = Text("");
// One field, a long, with no question mark after the prompt.
constexpr auto kValueFieldBytes = InputFieldList::Make(INPUT_NO_QUESTION, {TYPE_LONG});
constexpr InputFieldList kValueFields{kValueFieldBytes.bytes.data()};
constexpr Long kKiloDivisor = 0x400;
constexpr Long kMegaDivisor = 0x100000;

constexpr PrintEntryCode kStringEnd = MakePrintCode(TYPE_STRING, SEP_END);
constexpr PrintEntryCode kLongSemicolon = MakePrintCode(TYPE_LONG, SEP_SEMICOLON);
constexpr PrintEntryCode kStringSemicolon = MakePrintCode(TYPE_STRING, SEP_SEMICOLON);

}  // namespace

void ConverterLoop(RuntimeCalls& rt) {
  rt.PrintItem(kStringEnd, kBanner1, CALL_PRINT_BANNER_1);
  rt.PrintItem(kStringEnd, kBanner2, CALL_PRINT_BANNER_2);
  for (;;) {
    rt.InputStatement(kPrompt, kValueFields, CALL_INPUT_STATEMENT);
    rt.InputStore(TYPE_LONG, kValue, CALL_INPUT_STORE);
    rt.InputClose(CALL_INPUT_CLOSE);
    if (rt.LongCompare(rt.Value(kValue), 0, CALL_COMPARE_WITH_ZERO))
      rt.EndProgram(CALL_END_PROGRAM);
    rt.PrintItem(kLongSemicolon, rt.Value(kValue), CALL_PRINT_VALUE);
    rt.PrintItem(kStringSemicolon, kGap, CALL_PRINT_KILO_GAP);
    const Long kilo = rt.LongDivide(rt.Value(kValue), kKiloDivisor, CALL_DIVIDE_BY_KILO);
    rt.PrintItem(kLongSemicolon, kilo, CALL_PRINT_KILO_QUOTIENT);
    rt.PrintItem(kStringSemicolon, kKilo, CALL_PRINT_KILO_LABEL);
    const Long kiloRest = rt.LongRemainder(rt.Value(kValue), kKiloDivisor, CALL_REMAINDER_BY_KILO);
    rt.PrintItem(kLongSemicolon, kiloRest, CALL_PRINT_KILO_REMAINDER);
    rt.PrintItem(kStringSemicolon, kGap, CALL_PRINT_MEGA_GAP);
    const Long mega = rt.LongDivide(rt.Value(kValue), kMegaDivisor, CALL_DIVIDE_BY_MEGA);
    rt.PrintItem(kLongSemicolon, mega, CALL_PRINT_MEGA_QUOTIENT);
    rt.PrintItem(kStringSemicolon, kMega, CALL_PRINT_MEGA_LABEL);
    const Long megaRest = rt.LongRemainder(rt.Value(kValue), kMegaDivisor, CALL_REMAINDER_BY_MEGA);
    rt.PrintItem(kLongSemicolon, megaRest, CALL_PRINT_MEGA_REMAINDER);
    rt.PrintItem(kStringSemicolon, kGap, CALL_PRINT_HEX_GAP);
    const StringDescriptor* hex = rt.HexText(rt.Value(kValue), CALL_HEX_TEXT);
    rt.PrintItem(kStringEnd, hex, CALL_PRINT_HEX_TEXT);
    rt.PrintItem(kStringEnd, kEmpty, CALL_PRINT_EMPTY_LINE);
  }
}

const ModuleHeader kConverterModule = {
    {'V', 'A', 'L', 'S', 'C', 'O', 'P', 'E'},
    /*lineTable=*/0,
    /*variableAreaStart=*/kVariableArea,
    /*variableAreaEnd=*/kVariableArea + 16,
    /*clearedAreaStart=*/kVariableArea,
    /*frameSize=*/0,
    /*optionFlags=*/kConverterOptions,
    /*codeSegment=*/0x0001,
    &ConverterLoop,
};

const ModuleHeader* const kProgramModules[] = {&kConverterModule, nullptr};

}  // namespace valscope
