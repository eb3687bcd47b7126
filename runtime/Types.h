// Value types shared by every unit of the run time.
#pragma once

#include <cstdint>

namespace valscope {

using Long = std::int32_t;     // 32-bit two's complement
using Integer = std::int16_t;  // 16-bit signed

// A string value: its length and the address of its characters.
struct StringDescriptor {
  std::uint16_t length = 0;
  const std::uint8_t* text = nullptr;
};

// The type of a print item or an input field.
enum TypeCode : std::uint8_t {
  TYPE_INTEGER = 2,
  TYPE_STRING = 3,
  TYPE_SINGLE = 4,
  TYPE_DOUBLE = 8,
  TYPE_LONG = 20,
};

// Separator that follows a print item, in the high byte of a print code.
enum Separator : std::uint8_t {
  SEP_COMMA = 0,
  SEP_SEMICOLON = 1,
  SEP_END = 2,
};

// TypeCode in the low byte, separator in the high byte.
using PrintEntryCode = std::uint16_t;

constexpr PrintEntryCode MakePrintCode(TypeCode type, Separator sep) {
  return static_cast<PrintEntryCode>((sep << 8) | type);
}

// Run-time error codes raised by the units.
enum ErrorCode : std::uint16_t {
  ERR_ILLEGAL_FUNCTION_CALL = 5,  // an overflow trap inside a run-time routine
  ERR_OVERFLOW = 6,
  ERR_OUT_OF_MEMORY = 7,
  ERR_DIVISION_BY_ZERO = 11,
  ERR_TYPE_MISMATCH = 13,
  ERR_OUT_OF_STRING_SPACE = 14,
  ERR_STRING_FORMULA_TOO_COMPLEX = 16,
  ERR_INPUT_PAST_END = 62,
  ERR_NO_CONSOLE = 68,
  ERR_INTERNAL_STRING_SPACE = 0x9000,
  ERR_INTERNAL_STACK = 0x9007,
  ERR_INTERNAL_OPTIONS = 0x9801,
  ERR_INTERNAL_DATA_AREA = 0x9802,
};

// The ranges of error codes, by how a report reads and how the run ends.
// Codes from ERR_FIRST_MESSAGE_ID are message ids (their text is the
// message's); from ERR_FIRST_INTERNAL they read "Internal error"; from
// ERR_FIRST_WITHOUT_MODULE the report has no " in module" part; from
// ERR_FIRST_WITHOUT_LOCATION it has no location at all and the terminator
// runs no hooks.
constexpr std::uint16_t ERR_FIRST_MESSAGE_ID = 0x8000;
constexpr std::uint16_t ERR_LAST_MESSAGE_ID = 0x8FFF;
constexpr std::uint16_t ERR_FIRST_INTERNAL = 0x9000;
constexpr std::uint16_t ERR_FIRST_WITHOUT_MODULE = 0x9400;
constexpr std::uint16_t ERR_FIRST_WITHOUT_LOCATION = 0x9800;
// A failed start-up check n writes the texts of ERR_STARTUP_HEADER and of
// ERR_STARTUP_BASE + n.
constexpr std::uint16_t ERR_STARTUP_BASE = 0x9A00;
constexpr std::uint16_t ERR_STARTUP_HEADER = 0x9AFF;
// The input statement asks the message table for a trapped code below 256
// with this added.
constexpr std::uint16_t ERR_MESSAGE_OF_CODE = 0x1000;

// The entries of the message table, in table order: the MessageId's name, its
// id and its text. The MessageId enumeration and the message table are both
// made from this one list.
#define VALSCOPE_MESSAGES(MESSAGE)                                         \
  MESSAGE(MSG_REDO_FROM_START, 0x8000, "Redo from start")                  \
  MESSAGE(MSG_BYTES_FREE, 0x8001, "Bytes free\r")                          \
  MESSAGE(MSG_RANDOM_SEED, 0x8006, "Random-number seed (-32768 to 32767)") \
  MESSAGE(MSG_HIT_ANY_KEY, 0x8007, "Hit any key to return to system")      \
  MESSAGE(MSG_IN, 0x8008, " in ")                                          \
  MESSAGE(MSG_OF, 0x8009, " of ")                                          \
  MESSAGE(MSG_LINE, 0x800A, "line ")                                       \
  MESSAGE(MSG_MODULE, 0x800B, "module ")                                   \
  MESSAGE(MSG_AT_ADDRESS, 0x800C, " at address ")                          \
  MESSAGE(MSG_BREAK, 0x800D, "*Break*")                                    \
  MESSAGE(MSG_ERROR_NN, 0x800E, "Error 00 occurred")                       \
  MESSAGE(MSG_UNPRINTABLE, 0x800F, "Unprintable error")                    \
  MESSAGE(MSG_INTERNAL_ERROR, 0x8010, "Internal error")

// Message ids of the message table.
enum MessageId : std::uint16_t {
#define VALSCOPE_MESSAGE_ID(name, id, text) name = (id),
  VALSCOPE_MESSAGES(VALSCOPE_MESSAGE_ID)
#undef VALSCOPE_MESSAGE_ID
};

}  // namespace valscope

namespace valscope {

// A numeric print item or input value with its type.
struct NumericValue {
  TypeCode type = TYPE_LONG;
  union {
    Integer integer;
    Long longValue;
    float single;
    double real;
  };

  NumericValue() : longValue(0) {}
  static NumericValue OfInteger(Integer v) {
    NumericValue n;
    n.type = TYPE_INTEGER;
    n.integer = v;
    return n;
  }
  static NumericValue OfLong(Long v) {
    NumericValue n;
    n.type = TYPE_LONG;
    n.longValue = v;
    return n;
  }
  static NumericValue OfSingle(float v) {
    NumericValue n;
    n.type = TYPE_SINGLE;
    n.single = v;
    return n;
  }
  static NumericValue OfDouble(double v) {
    NumericValue n;
    n.type = TYPE_DOUBLE;
    n.real = v;
    return n;
  }

  // The value as the given type, its member of that type copied alone: the
  // caller may have written only that member, and a wider copy of the
  // union would read bytes it never wrote.
  static NumericValue OfType(TypeCode type, const NumericValue& from) {
    switch (type) {
      case TYPE_INTEGER:
        return OfInteger(from.integer);
      case TYPE_SINGLE:
        return OfSingle(from.single);
      case TYPE_DOUBLE:
        return OfDouble(from.real);
      default:
        return OfLong(from.longValue);
    }
  }

  // The value as a double; exact for every type.
  double Widen() const {
    switch (type) {
      case TYPE_INTEGER:
        return integer;
      case TYPE_SINGLE:
        return single;
      case TYPE_DOUBLE:
        return real;
      default:
        return longValue;
    }
  }
};

}  // namespace valscope
