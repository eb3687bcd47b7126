// Converts one field of the input line into a value of the requested type.
#pragma once

#include <cstdint>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/input/NumberReader.h"

namespace valscope {

// The converted field: a number, or for TYPE_STRING a temporary string.
struct FieldValue {
  NumericValue number;
  const StringDescriptor* string = nullptr;
};

class FieldScanner {
 public:
  FieldScanner(ErrorSink& errors, TempStrings& temps) : errors_(errors), temps_(temps) {}

  // Converts the field at position (a NUL-terminated line) and returns the
  // next character that is not a blank (space, TAB, LF), uppercased, or 0 at
  // the end. That character is consumed: position is left just after it (on
  // the zero byte at the end), so after a "," it is at the next field.
  // Raises ErrorCode 6 or 13 through the error sink (and 14 or 16 when a
  // TYPE_STRING field finds no room).
  std::uint8_t ScanField(const std::uint8_t*& position, TypeCode type, FieldValue& value);
  // The same for a line whose zero byte is known to be at end, which spares
  // looking for it.
  std::uint8_t ScanField(const std::uint8_t*& position, const std::uint8_t* end, TypeCode type,
                         FieldValue& value);
  // The same without the shortcut that ScanField takes for the usual whole
  // number of a TYPE_LONG field: the general way for every text, for the
  // tests that hold the shortcut to it. Out of line, so that the shortcut's
  // callers keep a short prologue.
  [[gnu::noinline]] std::uint8_t ScanFieldInGeneral(const std::uint8_t*& position,
                                                    const std::uint8_t* end, TypeCode type,
                                                    FieldValue& value);

  // The number engine: reads the number at position (radix 0, 8 or 16) and
  // leaves position at the first character that is not part of it. limit must
  // not lie beyond the zero byte that ends the text.
  ScanResult ScanNumber(const std::uint8_t*& position, const std::uint8_t* limit, int radix);

  // The scan result of the last numeric field, with the suffix rules applied.
  const ScanResult& Result() const { return result_; }

 private:
  bool TakePlainLong(const std::uint8_t*& position, const std::uint8_t* end, FieldValue& value,
                     std::uint8_t& next);
  NumericValue ScanNumeric(const std::uint8_t*& position, const std::uint8_t* end, TypeCode type);
  void ApplySixteenBitRule(std::uint8_t candidate);
  void ApplySuffix(const std::uint8_t*& position, std::uint8_t candidate);
  NumericValue Convert(TypeCode type);
  const StringDescriptor* ScanString(const std::uint8_t*& position);

  ErrorSink& errors_;
  TempStrings& temps_;
  ScanResult result_;
};

}  // namespace valscope
