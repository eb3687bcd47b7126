#include "runtime/output/PrintStatement.h"

#include "runtime/Runtime.h"

namespace valscope {

void InstallConsoleDeviceOps(Runtime& rt) {
  rt.print.consoleDeviceOps = OutputDeviceOps{
      [](Runtime& r) { return r.console.GetColumn(); },
      [](Runtime& r) { return r.console.GetWidth(); },
      [](Runtime& r) { r.console.NewLine(); },
      [](Runtime& r, std::uint8_t c) { r.console.WriteChar(c); },
      [](Runtime& r, const StringDescriptor& s) { r.console.WriteString(s); },
      [](Runtime& r, const StringDescriptor& s, std::uint16_t n) {
        r.console.WriteStringPrefix(s, n);
      },
      [](Runtime& r, const std::uint8_t* p, std::uint16_t n) { r.console.WriteBytes(p, n); },
      [](Runtime& r, std::uint16_t length) { return r.print.FitItem(length); },
  };
}

void PrintStatement::PrintItem(PrintEntryCode code, PrintArg item) {
  currentCode = code;
  const auto type = static_cast<TypeCode>(code & 0xFF);
  const auto separator = static_cast<Separator>(code >> 8);
  if (type == TYPE_STRING) {
    const StringDescriptor& s = *item.string;
    current.FitItem(rt_, s.length);
    current.WriteString(rt_, s);
    rt_.temps.Release(item.string);
  } else {
    NumericValue value = item.number;
    value.type = type;
    std::size_t n = LayOutNumber(value, numberText_);
    numberText_[n++] = ' ';
    scratch_.length = static_cast<std::uint16_t>(n);
    scratch_.text = reinterpret_cast<const std::uint8_t*>(numberText_);
    current.FitItem(rt_, scratch_.length);
    current.WriteString(rt_, scratch_);
    rt_.temps.Release(&scratch_);
  }

  switch (separator) {
    case SEP_END:
      current.NewLine(rt_);
      EndPrintStatement();
      break;
    case SEP_SEMICOLON:
      break;
    case SEP_COMMA: {
      const std::uint8_t column = current.GetColumn(rt_);
      const auto blanks = static_cast<std::uint16_t>(PRINT_ZONE_WIDTH - column % PRINT_ZONE_WIDTH);
      if (!current.FitItem(rt_, static_cast<std::uint16_t>(blanks + PRINT_ZONE_WIDTH))) break;
      for (std::uint16_t i = 0; i < blanks; ++i) current.WriteChar(rt_, ' ');
      break;
    }
  }
}

void PrintStatement::EndPrintStatement() {
  if (modeFlags & PRINT_MODE_RELOAD) current = consoleDeviceOps;
  modeFlags = 0;
}

bool PrintStatement::FitItem(std::uint16_t length) {
  const std::uint8_t width = current.GetWidth(rt_);
  const std::uint8_t column = current.GetColumn(rt_);
  if (length >= 256 || column > width || width - column < length) {
    if (column != 0) current.NewLine(rt_);
    return false;
  }
  return true;
}

}  // namespace valscope
