// Fuzz target: the numeric field scanner over any line and every TypeCode.
// Fields are scanned one after the other while a "," follows, as the input
// statement does. Every field must leave the position inside the line and
// return the next character by the rules; a raised code must be one that
// the scanner raises; a field that is a plain decimal integer must give
// the value that a simple reading of its digits gives; and the scanner's
// shortcuts must give what its general way gives, field by field.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/arith/StringSpace.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/input/FieldScanner.h"
#include "runtime/input/LineEditor.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/fuzz/PlainDecimal.h"

namespace valscope::fuzz {
namespace {

struct Raised {
  std::uint16_t code;
};

class ThrowingSink final : public ErrorSink {
 public:
  [[noreturn]] void Raise(std::uint16_t code) override { throw Raised{code}; }
};

bool IsFieldBlank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::uint8_t Uppercase(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

// The scanner with the string space and temporaries it works with.
class Scanner {
 public:
  Scanner() : data_(0x10000), space_(data_.data(), sink_), temps_(space_, sink_) {
    space_.Setup(0x100, 0xFF00);
  }
  FieldScanner& scanner() { return scanner_; }
  TempStrings& temps() { return temps_; }

 private:
  ThrowingSink sink_;
  std::vector<std::uint8_t> data_;
  StringSpace space_;
  TempStrings temps_;
  FieldScanner scanner_{sink_, temps_};
};

struct Field {
  std::optional<std::uint16_t> raised;
  FieldValue value;
  std::uint8_t next = 0;
};

// What a plain decimal field must give for each type; as a string it is the
// text without its leading blanks.
void CheckPlainDecimal(const Field& field, TypeCode type, std::string_view text,
                       std::int32_t expected) {
  const bool fitsInteger = expected >= -32768 && expected <= 32767;
  if (type == TYPE_INTEGER && !fitsInteger) {
    Expect(field.raised == ERR_OVERFLOW, "a decimal integer beyond 16 bits overflows");
    return;
  }
  Expect(!field.raised, "a plain decimal integer converts");
  Expect(field.next == 0, "a plain decimal integer is the whole field");
  const NumericValue& number = field.value.number;
  switch (type) {
    case TYPE_STRING: {
      const StringDescriptor* string = field.value.string;
      const std::string_view digits = text.substr(text.find_first_not_of(" \t\n"));
      Expect(string != nullptr && std::string_view(reinterpret_cast<const char*>(string->text),
                                                   string->length) == digits,
             "TYPE_STRING of a decimal integer");
      break;
    }
    case TYPE_LONG:
      Expect(number.longValue == expected, "TYPE_LONG of a decimal integer");
      break;
    case TYPE_INTEGER:
      Expect(number.integer == expected, "TYPE_INTEGER of a decimal integer");
      break;
    case TYPE_DOUBLE:
      Expect(number.real == expected, "TYPE_DOUBLE of a decimal integer");
      break;
    case TYPE_SINGLE:
      Expect(number.single == static_cast<float>(expected), "TYPE_SINGLE of a decimal integer");
      break;
  }
}

// The same field scanned the general way, from the same place, by a second
// scanner: the same outcome, position and scan result.
void CheckAsInGeneral(Scanner& general, const Field& field, const std::uint8_t* start,
                      const std::uint8_t* position, const std::uint8_t* end, TypeCode type,
                      const ScanResult& result) {
  const std::uint8_t* generalPosition = start;
  Field expected;
  try {
    expected.next =
        general.scanner().ScanFieldInGeneral(generalPosition, end, type, expected.value);
  } catch (const Raised& raised) {
    expected.raised = raised.code;
  }
  Expect(field.raised == expected.raised, "the shortcut raises what the general way raises");
  if (field.raised) return;
  Expect(field.next == expected.next && position == generalPosition,
         "the shortcut ends the field where the general way does");
  const ScanResult& generalResult = general.scanner().Result();
  if (type != TYPE_STRING) {
    Expect(result.flags == generalResult.flags && result.radix == generalResult.radix &&
               std::bit_cast<std::uint64_t>(result.real) ==
                   std::bit_cast<std::uint64_t>(generalResult.real) &&
               ((result.flags & SCAN_REAL) != 0 || result.integer == generalResult.integer),
           "the shortcut's scan result is the general way's");
    const NumericValue& number = field.value.number;
    const NumericValue& generalNumber = expected.value.number;
    Expect(number.type == generalNumber.type, "the shortcut's type is the general way's");
    Expect(type != TYPE_LONG || number.longValue == generalNumber.longValue,
           "the shortcut's TYPE_LONG is the general way's");
  } else if (expected.value.string != nullptr) {
    general.temps().Release(expected.value.string);
  }
}

}  // namespace

int FuzzFieldScanner(const std::uint8_t* data, std::size_t size) {
  static const std::array<TypeCode, 5> kTypes = {TYPE_INTEGER, TYPE_STRING, TYPE_SINGLE,
                                                 TYPE_DOUBLE, TYPE_LONG};
  if (size == 0) return 0;
  const TypeCode type = kTypes[data[0] % kTypes.size()];
  const auto* text = data + 1;
  const std::size_t length =
      std::min<std::size_t>(std::find(text, data + size, 0) - text, LINE_MAX_LENGTH);
  // Exactly the line and its zero byte, so that a read past them is caught.
  const auto line = std::make_unique<std::uint8_t[]>(length + 1);
  std::memcpy(line.get(), text, length);
  const std::uint8_t* const end = line.get() + length;

  Scanner scanner;
  Scanner general;
  const std::uint8_t* position = line.get();
  for (bool first = true;; first = false) {
    const std::uint8_t* const start = position;
    Field field;
    try {
      field.next = scanner.scanner().ScanField(position, type, field.value);
    } catch (const Raised& raised) {
      field.raised = raised.code;
    }
    CheckAsInGeneral(general, field, start, position, end, type, scanner.scanner().Result());
    if (first) {
      const std::string_view whole(reinterpret_cast<const char*>(line.get()), length);
      if (const auto expected = PlainDecimal(whole)) {
        CheckPlainDecimal(field, type, whole, *expected);
      }
    }
    if (field.raised) {
      Expect(type != TYPE_STRING, "a string field raises nothing");
      Expect(field.raised == ERR_OVERFLOW || field.raised == ERR_TYPE_MISMATCH,
             "a numeric field raises only ErrorCode 6 or 13");
      return 0;
    }
    Expect(position >= start && position <= end, "the position stays inside the line");
    if (field.next == 0) {
      Expect(position == end, "the end of the line is returned only at the end");
    } else {
      Expect(!IsFieldBlank(field.next), "the next character is not a blank");
      Expect(position > start && field.next == Uppercase(position[-1]),
             "the next character is the one consumed");
    }
    if (type == TYPE_STRING) {
      const StringDescriptor* string = field.value.string;
      Expect(string != nullptr && scanner.temps().IsTemporary(string),
             "a string field is a temporary string");
      Expect(string->length <= length, "a string field is part of the line");
      scanner.temps().Release(string);
    } else {
      Expect(field.value.number.type == type, "the value has the requested type");
    }
    if (field.next != ',') return 0;
  }
}

}  // namespace valscope::fuzz
