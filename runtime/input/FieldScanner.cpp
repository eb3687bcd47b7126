#include "runtime/input/FieldScanner.h"

#include <cmath>
#include <cstring>

#include "runtime/input/DigitWords.h"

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
  std::uint8_t next = 0;
  if (type == TYPE_LONG && TakePlainLong(position, end, value, next)) return next;
  return ScanFieldInGeneral(position, end, type, value);
}

// The shortcut for the usual field of a TYPE_LONG, with no blank before it
// (a field after blanks goes the general way): a whole number followed by
// nothing but an optional "&" and then the end of the line (its zero byte)
// or a ",". The number is either a sign and one to ten decimal digits of a
// value from -2147483648 to 2147483647, or "&H" and one to eight
// hexadecimal digits up to 7FFFFFFF. The general way makes of such a field,
// step by step:
// - the number: for a decimal one ReadNumber's own shortcut takes the sign
//   and the digits, since a "&", a "," or a zero byte is nothing a decimal
//   number goes on with; its integer reading is the value, a 32-bit whole
//   number (SCAN_REAL clear), its real reading the value's double (+0.0 for
//   a zero with either sign). A hexadecimal one has no sign, all its digits
//   are read (no hexadecimal digit follows) and fit 31 bits: the integer
//   reading is the value, SCAN_REAL clear, the real reading the same value;
// - SCAN_WIDE from the value's range; for a hexadecimal number without the
//   "&" the sixteen-bit rule then makes a value up to FFFF its 16-bit
//   pattern in both readings and clears SCAN_WIDE;
// - the "&" is consumed and sets SCAN_WIDE, with SCAN_REAL clear no error;
// - TYPE_LONG with SCAN_REAL clear takes the integer reading;
// - no blank follows, so the next character is the zero byte, which is not
//   consumed, or the ",", which is.
// These are the results set here. The general number reading looks at no
// more than 255 characters, and these fields are shorter; eight bytes are
// read at once only when they lie before the line's end. Any other field
// is left to the general way: false then, with nothing read.
bool FieldScanner::TakePlainLong(const std::uint8_t*& position, const std::uint8_t* end,
                                 FieldValue& value, std::uint8_t& next) {
  constexpr std::uint32_t kLongTypeMax = 0x7FFFFFFF;
  constexpr int kMostHexDigits = 8;
  const std::uint8_t* p = position;
  const bool hex = *p == '&';
  bool negative = false;
  std::uint64_t magnitude = 0;
  if (hex) {
    // *p is no zero byte, so p[1] lies in the line.
    if (Uppercase(p[1]) != 'H') return false;
    p += 2;
    std::uint32_t digits = 0;
    int count = 0;
    if (end - p >= kMostHexDigits) {
      count = ReadHexDigitWord(p, digits);
    } else {
      for (unsigned digit; count < kMostHexDigits && (digit = kDigitValues[p[count]]) < 16; ++count)
        digits = digits << 4 | digit;
    }
    p += count;
    if (count == 0 || kDigitValues[*p] < 16 || digits > kLongTypeMax) return false;
    magnitude = digits;
  } else {
    const WholeDigits read = ReadWholeDigits(p, end);
    p = read.end;
    negative = read.negative;
    magnitude = read.value;
    if (p == read.first || *p - unsigned{'0'} < 10) return false;
    if (magnitude > kLongTypeMax + std::uint64_t{negative}) return false;
  }
  std::uint8_t c = *p;
  const bool suffix = c == '&';
  if (suffix) c = *++p;
  if (c != 0 && c != ',') return false;
  const auto pattern = static_cast<std::uint32_t>(magnitude);
  auto integer = static_cast<Long>(negative ? 0u - pattern : pattern);
  if (hex && !suffix && pattern <= UNSIGNED_16_TYPE_MAX) integer = static_cast<Integer>(pattern);
  result_ = ScanResult{};
  result_.integer = integer;
  result_.real = integer;
  result_.radix = hex ? 16 : 0;
  if (suffix || integer < INTEGER_TYPE_MIN || integer > INTEGER_TYPE_MAX) result_.flags = SCAN_WIDE;
  value.number.type = TYPE_LONG;
  value.number.longValue = integer;
  value.string = nullptr;
  position = c == ',' ? p + 1 : p;
  next = c;
  return true;
}

std::uint8_t FieldScanner::ScanFieldInGeneral(const std::uint8_t*& position,
                                              const std::uint8_t* end, TypeCode type,
                                              FieldValue& value) {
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
