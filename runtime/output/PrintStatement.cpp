/*
 * Supplies the console's slot list and the out-of-line steps behind PrintItem: a floating-type
 * number laid out and written as text, and the blanks a comma adds.
 */
#include "runtime/output/PrintStatement.h"

namespace valscope {

OutputDeviceOps ConsoleDeviceOps() {
  return OutputDeviceOps{
      [](ConsoleDevice& c) { return c.GetColumn(); },
      [](ConsoleDevice& c) { return c.GetWidth(); },
      &ConsoleNewLine,
      [](ConsoleDevice& c, std::uint8_t ch) { c.WriteChar(ch); },
      &ConsoleWriteString,
      [](ConsoleDevice& c, const StringDescriptor& s, std::uint16_t n) { c.WriteString(s, n); },
      [](ConsoleDevice& c, const std::uint8_t* p, std::uint16_t n) { c.WriteBytes(p, n); },
      &FitItem,
  };
}

void BreakLineForItem(ConsoleDevice& console) {
  console.NewLine();
}

void PrintStatement::PrintNumber(const NumericValue& number) {
  // PrintItem stores the code just before this call; its low byte is the type.
  const auto type = static_cast<TypeCode>(currentCode & 0xFF);
  WriteNumberText(LayOutNumberItem(NumericValue::OfType(type, number), numberText_));
}

void PrintStatement::WriteNumberText(std::size_t length) {
  DescribeNumberText(length);
  WriteItem(scratch_);
}

void PrintStatement::NextPrintZone() {
  const std::uint8_t column = current->GetColumn(console_);
  // Column 5 gives 9 blanks and column 14 a full 14; at column 56 of 80 the 28 needed do not fit,
  // so FitItem's new line replaces the blanks.
  const auto blanks = static_cast<std::uint16_t>(PRINT_ZONE_WIDTH - column % PRINT_ZONE_WIDTH);
  if (!current->FitItem(console_, static_cast<std::uint16_t>(blanks + PRINT_ZONE_WIDTH))) return;
  for (std::uint16_t i = 0; i < blanks; ++i) current->WriteChar(console_, ' ');
}

}  // namespace valscope
