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
  bool operator==(const OutputDeviceOps&) const = default;
};

// The console's list of device operations: the console device's seven and
// the line-fitting rule.
OutputDeviceOps ConsoleDeviceOps();

// The console's operations for the slots that every item uses.
[[gnu::always_inline]] inline void ConsoleNewLine(ConsoleDevice& console) {
  console.NewLine();
}
inline void ConsoleWriteString(ConsoleDevice& console, const StringDescriptor& s) {
  console.WriteString(s);
}

// Whether an item of the given length fits in a line of the given width
// from the given column: not when the length is 256 or more, nor when the
// column is beyond the width, nor when less than the length is left. One
// comparison makes all three tests: the column and the width are below 256,
// so a length of 256 or more always takes the sum past the width; a column
// beyond the width does so with any length; and otherwise the sum passes
// the width exactly when what is left is less than the length.
constexpr bool ItemFitsLine(std::uint8_t column, std::uint8_t width, std::uint16_t length) {
  return std::uint32_t{column} + length <= width;
}

// The new line before an item that does not fit: the rare case, kept out of
// every item's inline way.
[[gnu::noinline, gnu::cold]] void BreakLineForItem(ConsoleDevice& console);

// True when an item of the given length fits in the rest of the console's
// line; otherwise starts a new line unless the line is empty.
[[gnu::always_inline]] inline bool FitItem(ConsoleDevice& console, std::uint16_t length) {
  const std::uint8_t column = console.GetColumn();
  if (!ItemFitsLine(column, console.GetWidth(), length)) [[unlikely]] {
    if (column != 0) BreakLineForItem(console);
    return false;
  }
  return true;
}

// The current device's operation slots, and whether every one of them holds
// the console's own operation (ConsoleDeviceOps): the items then call the
// console directly, which is what the slots would call, and inline, without
// a look at each slot. The mark is taken where the slots are given, from all
// of them at once; a change of single slots (Edit) clears it, so that those
// slots are called.
class CurrentDevice {
 public:
  CurrentDevice& operator=(const OutputDeviceOps& ops) {
    ops_ = ops;
    console_ = ops == ConsoleDeviceOps();
    return *this;
  }
  const OutputDeviceOps* operator->() const { return &ops_; }
  OutputDeviceOps& Edit() {
    console_ = false;
    return ops_;
  }
  bool IsConsole() const { return console_; }

 private:
  OutputDeviceOps ops_{};
  bool console_ = false;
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
  // console: the device the operation slots are given. temps: a printed
  // temporary string is released.
  PrintStatement(ConsoleDevice& console, TempStrings& temps) : console_(console), temps_(temps) {}

  // The item, then its separator. Inline, so that a call with a constant
  // code keeps only the branches of its own item type and separator.
  [[gnu::always_inline]] void PrintItem(PrintEntryCode code, const PrintArg& item) {
    const auto type = static_cast<TypeCode>(code & 0xFF);
    if (type == TYPE_STRING) {
      PrintString(item.string);
    } else if (type == TYPE_LONG) {
      PrintWholeNumber(item.number.longValue);
    } else if (type == TYPE_INTEGER) {
      PrintWholeNumber(item.number.integer);
    } else {
      currentCode = code;
      PrintNumber(item.number);
    }
    switch (static_cast<Separator>(code >> 8)) {
      case SEP_END:
        if (current.IsConsole()) {
          ConsoleNewLine(console_);
        } else {
          current->NewLine(console_);
        }
        EndPrintStatement();
        break;
      case SEP_SEMICOLON:
        break;
      case SEP_COMMA:
        NextPrintZone();
        break;
    }
  }
  void EndPrintStatement() {
    if (modeFlags & PRINT_MODE_RELOAD) current = consoleDeviceOps;
    modeFlags = 0;
  }

  // The operation slots, filled by the initialisers at start-up: the
  // console's list and the current device, a copy of it.
  OutputDeviceOps consoleDeviceOps{};
  CurrentDevice current;
  std::uint8_t modeFlags = 0;
  // The current item code, held while a number of a floating type is laid
  // out, which takes the type from it. A string's and a whole number's ways
  // know their type where the call is made, and nothing reads the code for
  // them, so that they leave it alone.
  PrintEntryCode currentCode = 0;

 private:
  // The item as written: the string's text, then the temporary released.
  [[gnu::always_inline]] void PrintString(const StringDescriptor* s) {
    WriteItem(*s);
    temps_.Release(s);
  }
  // The item's text on a new line unless it fits in the current one.
  [[gnu::always_inline]] void WriteItem(const StringDescriptor& s) {
    if (current.IsConsole()) {
      FitItem(console_, s.length);
      console_.WriteString(s);
    } else {
      current->FitItem(console_, s.length);
      current->WriteString(console_, s);
    }
  }
  // The number's text and the blank after it, written as one string, for
  // the type of the current item code; the integer types have their own
  // way, chosen where the item's type is known.
  void PrintNumber(const NumericValue& number);
  // A whole number's item is its sign, at most ten digits and the blank: at
  // most 12 bytes, none of them a control character, at the start of the
  // 32-byte buffer. The console writes such a text without looking for
  // control characters; any other device in the slot gets it as a string.
  // Inline, so that an integer item's text goes from its making to the
  // output block without a call.
  [[gnu::always_inline]] void PrintWholeNumber(std::int32_t value) {
    static_assert(NUMBER_TEXT_BUFFER_SIZE >= kPaddedRunMax);
    const auto length = static_cast<std::uint16_t>(LayOutWholeNumberItem(value, numberText_));
    if (current.IsConsole()) {
      FitItem(console_, length);
      // The text from the buffer itself rather than through the descriptor,
      // so that the compiler can take it from the register that stored it.
      console_.WriteText<kWholeNumberItemMax>(reinterpret_cast<const std::uint8_t*>(numberText_),
                                              length);
    } else {
      current->FitItem(console_, length);
      DescribeNumberText(length);
      current->WriteString(console_, scratch_);
    }
  }
  void WriteNumberText(std::size_t length);
  void DescribeNumberText(std::size_t length) {
    scratch_.length = static_cast<std::uint16_t>(length);
    scratch_.text = reinterpret_cast<const std::uint8_t*>(numberText_);
  }
  // The comma: blanks to the start of the next print zone, when it fits.
  void NextPrintZone();

  ConsoleDevice& console_;
  TempStrings& temps_;
  char numberText_[NUMBER_TEXT_BUFFER_SIZE] = {};
  StringDescriptor scratch_;
};

}  // namespace valscope
