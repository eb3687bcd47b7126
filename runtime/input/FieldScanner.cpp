#include "runtime/input/FieldScanner.h"

#include <cmath>
#include <cstring>

namespace valscope {
namespace {

constexpr Long INTEGER_TYPE_MIN = -32768;
constexpr Long INTEGER_TYPE_MAX = 32767;
constexpr Long UNSIGNED_16_TYPE_MAX = 65535;
constexpr double LONG_TYPE_MIN = -2147483648.0;
constexpr double LONG_TYPE_MAX = 2147483647.0;
// Halfway between the largest single and 2^128: from here on a double rounds
// to a single infinity.
constexpr double SINGLE_OVERFLOW = 0x1.ffffffp127;

bool IsFieldBlank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n';
}

void SkipBlanks(const std::uint8_t*& position) {
  while (IsFieldBlank(*position)) ++position;
}

// Where the scanner stops looking: 255 characters on, or the zero byte at
// end, whichever comes first.
const std::uint8_t* NumberLimit(const std::uint8_t* start, const std::uint8_t* end) {
  return end - start > NUMBER_CHAR_LIMIT ? start + NUMBER_CHAR_LIMIT : end;
}

// To the nearest whole number, ties to the even one.
double RoundHalfEven(double x) {
  double whole = std::round(x);
  if (std::fabs(whole - x) == 0.5) whole = 2.0 * std::round(x / 2.0);
  return whole;
}

}  // namespace

std::uint8_t FieldScanner::ScanField(const std::uint8_t*& position, TypeCode type,
                                     FieldValue& value) {
  const char* const text = reinterpret_cast<const char*>(position);
  return ScanField(position, position + std::strlen(text), type, value);
}

std::uint8_t FieldScanner::ScanField(const std::uint8_t*& position, const std::uint8_t* end,
                                     TypeCode type, FieldValue& value) {
  value = FieldValue{};
  SkipBlanks(position);
  if (type == TYPE_STRING) {
    value.string = ScanString(position);
  } else {
    value.number = ScanNumeric(position, end, type);
  }
  SkipBlanks(position);
  const std::uint8_t next = Uppercase(*position);
  if (next != 0) ++position;
  return next;
}

ScanResult FieldScanner::ScanNumber(const std::uint8_t*& position, const std::uint8_t* limit,
                                    int radix) {
  result_ = ReadNumber(position, limit, radix);
  return result_;
}

NumericValue FieldScanner::ScanNumeric(const std::uint8_t*& position, const std::uint8_t* end,
                                       TypeCode type) {
  int radix = 0;
  if (*position == '&') {
    ++position;
    const std::uint8_t letter = Uppercase(*position);
    radix = letter == 'H' ? 16 : 8;
    // Any other character is the first one of an octal number.
    if (letter == 'H' || letter == 'O') ++position;
  }
  ScanNumber(position, NumberLimit(position, end), radix);
  if ((result_.flags & SCAN_REAL) != 0 || result_.integer < INTEGER_TYPE_MIN ||
      result_.integer > INTEGER_TYPE_MAX) {
    result_.flags |= SCAN_WIDE;
  }
  const std::uint8_t candidate = Uppercase(*position);
  ApplySixteenBitRule(candidate);
  ApplySuffix(position, candidate);
  return Convert(type);
}

// Hexadecimal and octal values 0 to 65535 are 16-bit patterns unless a "&"
// asks for the 32-bit value: "&HFFFF" is -1, "&HFFFF&" is 65535.
void FieldScanner::ApplySixteenBitRule(std::uint8_t candidate) {
  if (result_.radix == 0 || candidate == '&' || (result_.flags & SCAN_REAL) != 0) return;
  if (result_.integer < 0 || result_.integer > UNSIGNED_16_TYPE_MAX) return;
  const auto pattern = static_cast<Integer>(result_.integer);
  result_.integer = pattern;
  result_.real = pattern;
  result_.flags &= static_cast<std::uint8_t>(~SCAN_WIDE);
}

void FieldScanner::ApplySuffix(const std::uint8_t*& position, std::uint8_t candidate) {
  switch (candidate) {
    case '#':
    case '!':
      ++position;
      result_.flags |= SCAN_REAL | SCAN_WIDE;
      break;
    case '%':
      ++position;
      if ((result_.flags & SCAN_WIDE) != 0) errors_.Raise(ERR_TYPE_MISMATCH);
      break;
    case '&':
      ++position;
      if ((result_.flags & SCAN_REAL) != 0) errors_.Raise(ERR_TYPE_MISMATCH);
      result_.flags |= SCAN_WIDE;
      break;
    default:
      break;
  }
}

NumericValue FieldScanner::Convert(TypeCode type) {
  if (type == TYPE_INTEGER && (result_.flags & SCAN_WIDE) == 0) {
    return NumericValue::OfInteger(static_cast<Integer>(result_.integer));
  }
  if (type == TYPE_LONG && (result_.flags & SCAN_REAL) == 0) {
    return NumericValue::OfLong(result_.integer);
  }
  if ((result_.flags & SCAN_OVERFLOW) != 0) errors_.Raise(ERR_OVERFLOW);
  const double real = result_.real;
  if (type == TYPE_DOUBLE) return NumericValue::OfDouble(real);
  if (type == TYPE_SINGLE) {
    if (std::fabs(real) >= SINGLE_OVERFLOW) errors_.Raise(ERR_OVERFLOW);
    return NumericValue::OfSingle(static_cast<float>(real));
  }
  const double whole = RoundHalfEven(real);
  if (whole < LONG_TYPE_MIN || whole > LONG_TYPE_MAX) errors_.Raise(ERR_OVERFLOW);
  if (type == TYPE_INTEGER) {
    if (whole < INTEGER_TYPE_MIN || whole > INTEGER_TYPE_MAX) errors_.Raise(ERR_OVERFLOW);
    return NumericValue::OfInteger(static_cast<Integer>(whole));
  }
  return NumericValue::OfLong(static_cast<Long>(whole));
}

// A quoted field runs to the closing quote or the end of the line; any other
// field runs to the next "," or the end, without its trailing spaces.
const StringDescriptor* FieldScanner::ScanString(const std::uint8_t*& position) {
  const std::uint8_t* begin = position;
  const std::uint8_t* end;
  if (*position == '"') {
    begin = ++position;
    while (*position != 0 && *position != '"') ++position;
    end = position;
    if (*position == '"') ++position;
  } else {
    while (*position != 0 && *position != ',') ++position;
    end = position;
    while (end != begin && end[-1] == ' ') --end;
  }
  return temps_.Create(begin, static_cast<std::uint16_t>(end - begin));
}

}  // namespace valscope
