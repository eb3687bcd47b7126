#include "runtime/output/PrintStatement.h"

namespace valscope {

OutputDeviceOps ConsoleDeviceOps() {
  return OutputDeviceOps{
      [](ConsoleDevice& c) { return c.GetColumn(); },
      [](ConsoleDevice& c) { return c.GetWidth(); },
      [](ConsoleDevice& c) { c.NewLine(); },
      [](ConsoleDevice& c, std::uint8_t ch) { c.WriteChar(ch); },
      [](ConsoleDevice& c, const StringDescriptor& s) { c.WriteString(s); },
      [](ConsoleDevice& c, const StringDescriptor& s, std::uint16_t n) {
        c.WriteStringPrefix(s, n);
      },
      [](ConsoleDevice& c, const std::uint8_t* p, std::uint16_t n) { c.WriteBytes(p, n); },
      &FitItem,
  };
}

void PrintStatement::PrintItem(PrintEntryCode code, const PrintArg& item) {
  currentCode = code;
  const auto type = static_cast<TypeCode>(code & 0xFF);
  const auto separator = static_cast<Separator>(code >> 8);
  if (type == TYPE_STRING) {
    const StringDescriptor& s = *item.string;
    current.FitItem(console_, s.length);
    current.WriteString(console_, s);
    temps_.Release(item.string);
  } else {
    const NumericValue value = NumericValue::OfType(type, item.number);
    std::size_t n = LayOutNumber(value, numberText_);
    numberText_[n++] = ' ';
    scratch_.length = static_cast<std::uint16_t>(n);
    scratch_.text = reinterpret_cast<const std::uint8_t*>(numberText_);
    current.FitItem(console_, scratch_.length);
    current.WriteString(console_, scratch_);
    temps_.Release(&scratch_);
  }

  switch (separator) {
    case SEP_END:
      current.NewLine(console_);
      EndPrintStatement();
      break;
    case SEP_SEMICOLON:
      break;
    case SEP_COMMA: {
      const std::uint8_t column = current.GetColumn(console_);
      const auto blanks = static_cast<std::uint16_t>(PRINT_ZONE_WIDTH - column % PRINT_ZONE_WIDTH);
      if (!current.FitItem(console_, static_cast<std::uint16_t>(blanks + PRINT_ZONE_WIDTH))) break;
      for (std::uint16_t i = 0; i < blanks; ++i) current.WriteChar(console_, ' ');
      break;
    }
  }
}

void PrintStatement::EndPrintStatement() {
  if (modeFlags & PRINT_MODE_RELOAD) current = consoleDeviceOps;
  modeFlags = 0;
}

}  // namespace valscope
