// The print statement: one call per item, with the separator that follows it,
// written through the current output device.
#pragma once

#include <cstdint>

#include "runtime/Types.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/output/ConsoleDevice.h"
#include "runtime/output/NumberLayout.h"

namespace valscope {

constexpr std::uint8_t PRINT_ZONE_WIDTH = 14;

// The print mode bits that make the end of a statement reload the console's
// device operations. Nothing in this program sets any bit of the print mode
// (the formatted and the quoted item forms are left out); the end of every
// statement clears it.
constexpr std::uint8_t PRINT_MODE_RELOAD = 0x01 | 0x04 | 0x08;

// The output device interface, in slot order. The console is the only device
// of this program, so every slot is given the console device.
struct OutputDeviceOps {
  std::uint8_t (*GetColumn)(ConsoleDevice&);
  std::uint8_t (*GetWidth)(ConsoleDevice&);
  void (*NewLine)(ConsoleDevice&);
  void (*WriteChar)(ConsoleDevice&, std::uint8_t);
  void (*WriteString)(ConsoleDevice&, const StringDescriptor&);
  void (*WriteStringPrefix)(ConsoleDevice&, const StringDescriptor&, std::uint16_t);
  void (*WriteBytes)(ConsoleDevice&, const std::uint8_t*, std::uint16_t);
  bool (*FitItem)(ConsoleDevice&, std::uint16_t);
};

// The console's list of device operations: the console device's seven and
// the line-fitting rule.
OutputDeviceOps ConsoleDeviceOps();

// True when an item of the given length fits in the rest of the console's
// line; otherwise starts a new line unless the line is empty.
inline bool FitItem(ConsoleDevice& console, std::uint16_t length) {
  const std::uint8_t width = console.GetWidth();
  const std::uint8_t column = console.GetColumn();
  if (length >= 256 || column > width || width - column < length) {
    if (column != 0) console.NewLine();
    return false;
  }
  return true;
}

// A print item: a number, or a string by its descriptor.
struct PrintArg {
  PrintArg(Long value) : number(NumericValue::OfLong(value)) {}
  PrintArg(NumericValue value) : number(value) {}
  PrintArg(const StringDescriptor* s) : string(s) {}
  PrintArg(const StringDescriptor& s) : string(&s) {}
  NumericValue number;
  const StringDescriptor* string = nullptr;
};

class PrintStatement {
 public:
  // console: the device the operation slots are given. temps: a printed
  // temporary string is released.
  PrintStatement(ConsoleDevice& console, TempStrings& temps) : console_(console), temps_(temps) {}

  void PrintItem(PrintEntryCode code, const PrintArg& item);
  void EndPrintStatement();

  // The operation slots, filled by the initialisers at start-up: the
  // console's list and the current device, a copy of it.
  OutputDeviceOps consoleDeviceOps{};
  OutputDeviceOps current{};
  std::uint8_t modeFlags = 0;
  PrintEntryCode currentCode = 0;

 private:
  ConsoleDevice& console_;
  TempStrings& temps_;
  char numberText_[NUMBER_TEXT_BUFFER_SIZE] = {};
  StringDescriptor scratch_;
};

}  // namespace valscope
