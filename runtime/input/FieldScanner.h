// Converts one field of the input line into a value of the requested type.
#pragma once

#include <cstdint>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"
#include "runtime/arith/TempStrings.h"

namespace valscope {

enum ScanFlags : std::uint8_t {
  SCAN_OVERFLOW = 0x01,
  SCAN_REAL = 0x20,
  SCAN_WIDE = 0x80,
};

// What the number engine read: both readings, the flags and the radix.
struct ScanResult {
  Long integer = 0;
  double real = 0.0;
  std::uint8_t flags = 0;
  std::uint8_t radix = 0;  // 0 decimal, 8 octal, 16 hexadecimal
};

// The converted field: a number, or for TYPE_STRING a temporary string.
struct FieldValue {
  NumericValue number;
  const StringDescriptor* string = nullptr;
};

class FieldScanner {
 public:
  FieldScanner(ErrorSink& errors, TempStrings& temps) : errors_(errors), temps_(temps) {}

  // Converts the field at position (a NUL-terminated line), advances position
  // past it and returns the next character that is not a blank, uppercased,
  // or 0 at the end. Raises ErrorCode 6 or 13 through the error sink.
  std::uint8_t ScanField(const std::uint8_t*& position, TypeCode type, FieldValue& value);

  // The number engine: reads the number at position (radix 0, 8 or 16) and
  // leaves position at the first character that is not part of it.
  ScanResult ScanNumber(const std::uint8_t*& position, const std::uint8_t* limit, int radix);

  const ScanResult& Result() const { return result_; }

 private:
  ErrorSink& errors_;
  TempStrings& temps_;
  ScanResult result_;
};

}  // namespace valscope
