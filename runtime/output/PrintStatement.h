// The print statement: one call per item, with the separator that follows it,
// written through the current output device.
#pragma once

#include <cstdint>

#include "runtime/Types.h"
#include "runtime/output/NumberLayout.h"

namespace valscope {

class Runtime;

constexpr std::uint8_t PRINT_ZONE_WIDTH = 14;

enum PrintModeFlags : std::uint8_t {
  PRINT_MODE_FORMATTED = 0x02,
  PRINT_MODE_QUOTED = 0x04,
  PRINT_MODE_RELOAD = 0x01 | 0x04 | 0x08,
};

// The output device interface, in slot order.
struct OutputDeviceOps {
  std::uint8_t (*GetColumn)(Runtime&);
  std::uint8_t (*GetWidth)(Runtime&);
  void (*NewLine)(Runtime&);
  void (*WriteChar)(Runtime&, std::uint8_t);
  void (*WriteString)(Runtime&, const StringDescriptor&);
  void (*WriteStringPrefix)(Runtime&, const StringDescriptor&, std::uint16_t);
  void (*WriteBytes)(Runtime&, const std::uint8_t*, std::uint16_t);
  bool (*FitItem)(Runtime&, std::uint16_t);
};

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
  explicit PrintStatement(Runtime& rt) : rt_(rt) {}

  void PrintItem(PrintEntryCode code, PrintArg item);
  void EndPrintStatement();
  // True when an item of the given length fits in the rest of the line;
  // otherwise starts a new line unless the line is empty.
  bool FitItem(std::uint16_t length);

  OutputDeviceOps consoleDeviceOps{};
  OutputDeviceOps current{};
  std::uint8_t modeFlags = 0;
  PrintEntryCode currentCode = 0;

 private:
  Runtime& rt_;
  char numberText_[NUMBER_TEXT_BUFFER_SIZE] = {};
  StringDescriptor scratch_;
};

}  // namespace valscope

namespace valscope {

// Fills the console's list of device operations (the console device's seven
// and the line-fitting rule), which the print statement copies as current.
void InstallConsoleDeviceOps(Runtime& rt);

}  // namespace valscope
