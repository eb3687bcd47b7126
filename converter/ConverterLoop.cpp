#include "converter/ConverterLoop.h"

#include "runtime/RuntimeCalls.h"

namespace valscope {
namespace {

StringDescriptor Text(const char* s, std::uint16_t length) {
  return StringDescriptor{length, reinterpret_cast<const std::uint8_t*>(s)};
}

constexpr std::uint16_t kVariableArea = 0x0040;

// The converter's one variable and its constants.
constexpr LongVariable kValue{kVariableArea};
const StringDescriptor kBanner1 =
    Text("       Input value using <&H> prefix and <&> suffix if HEX", 58);
const StringDescriptor kBanner2 = Text("                  Null or zero entry will end", 45);
const StringDescriptor kPrompt = Text("Value ", 6);
const StringDescriptor kGap = Text("    ", 4);
const StringDescriptor kKilo = Text("K :", 3);
const StringDescriptor kMega = Text("M :", 3);
const StringDescriptor kEmpty = Text("", 0);
constexpr std::uint8_t kValueFieldBytes[] = {0x02, 0x00, 0x01, 0x14};
constexpr InputFieldList kValueFields{kValueFieldBytes};
constexpr Long kKiloDivisor = 0x400;
constexpr Long kMegaDivisor = 0x100000;

constexpr PrintEntryCode kStringEnd = MakePrintCode(TYPE_STRING, SEP_END);
constexpr PrintEntryCode kLongSemicolon = MakePrintCode(TYPE_LONG, SEP_SEMICOLON);
constexpr PrintEntryCode kStringSemicolon = MakePrintCode(TYPE_STRING, SEP_SEMICOLON);

}  // namespace

void ConverterLoop(RuntimeCalls& rt) {
  rt.PrintItem(kStringEnd, kBanner1);
  rt.PrintItem(kStringEnd, kBanner2);
  for (;;) {
    rt.InputStatement(kPrompt, kValueFields);
    rt.InputStore(TYPE_LONG, kValue);
    rt.InputClose();
    if (rt.LongCompare(rt.Value(kValue), 0)) rt.EndProgram();
    rt.PrintItem(kLongSemicolon, rt.Value(kValue));
    rt.PrintItem(kStringSemicolon, kGap);
    rt.PrintItem(kLongSemicolon, rt.LongDivide(rt.Value(kValue), kKiloDivisor));
    rt.PrintItem(kStringSemicolon, kKilo);
    rt.PrintItem(kLongSemicolon, rt.LongRemainder(rt.Value(kValue), kKiloDivisor));
    rt.PrintItem(kStringSemicolon, kGap);
    rt.PrintItem(kLongSemicolon, rt.LongDivide(rt.Value(kValue), kMegaDivisor));
    rt.PrintItem(kStringSemicolon, kMega);
    rt.PrintItem(kLongSemicolon, rt.LongRemainder(rt.Value(kValue), kMegaDivisor));
    rt.PrintItem(kStringSemicolon, kGap);
    rt.PrintItem(kStringEnd, rt.HexText(rt.Value(kValue)));
    rt.PrintItem(kStringEnd, kEmpty);
  }
}

const ModuleHeader kConverterModule = {
    {'V', 'A', 'L', 'S', 'C', 'O', 'P', 'E'},
    /*lineTable=*/0,
    /*variableAreaStart=*/kVariableArea,
    /*variableAreaEnd=*/kVariableArea + 16,
    /*clearedAreaStart=*/kVariableArea,
    /*frameSize=*/0,
    /*optionFlags=*/0x1086,
    /*codeSegment=*/0x0001,
    &ConverterLoop,
};

const ModuleHeader* const kProgramModules[] = {&kConverterModule, nullptr};

}  // namespace valscope
