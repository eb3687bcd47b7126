#include "runtime/input/NumberReader.h"

#include <algorithm>
#include <limits>

#include "runtime/input/DigitWords.h"
#include "runtime/output/Extended.h"
#include "runtime/output/PowerOfTen.h"

namespace valscope {
namespace {

constexpr int kMantissaDigits = 18;
constexpr int kSmallestScale = -346;
constexpr int kLargestScale = 314;
constexpr int kExponentCeiling = 32767;
constexpr std::uint64_t kLowWord = 0xFFFFFFFFu;
constexpr std::uint32_t kSignBit = 0x80000000u;

bool IsNumberBlank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of one number, read up to the limit. A decimal number may
// hold blanks anywhere; hexadecimal and octal numbers may not.
class NumberCursor {
 public:
  NumberCursor(const std::uint8_t* start, const std::uint8_t* limit, bool decimal)
      : position_(start), last_(start), limit_(limit), decimal_(decimal) {}

  // The next character, uppercased; 0 at the limit, where it does not move.
  std::uint8_t Next() {
    while (position_ != limit_) {
      last_ = position_;
      const std::uint8_t c = *position_++;
      if (decimal_ && IsNumberBlank(c)) continue;
      return Uppercase(c);
    }
    last_ = position_;
    return 0;
  }

  // Puts the character that Next gave last back (the blanks before it stay read).
  void Unread() { position_ = last_; }

  // The value of the next character as a digit of the radix, or -1 with the
  // character left unread.
  int NextDigit(int radix) {
    const std::uint8_t c = Next();
    const int value = kDigitValues[c];
    if (value < radix) return value;
    Unread();
    return -1;
  }

  // Goes on at `to`, a place between the position and the limit whose
  // characters before it have been read otherwise.
  void Skip(const std::uint8_t* to) { position_ = to; }

  // An optional "+" or "-"; true for "-".
  bool ReadSign() {
    const std::uint8_t c = Next();
    if (c == '-') return true;
    if (c != '+') Unread();
    return false;
  }

  bool AtLimit() const { return position_ == limit_; }
  const std::uint8_t* Position() const { return position_; }
  const std::uint8_t* Limit() const { return limit_; }

 private:
  const std::uint8_t* position_;
  const std::uint8_t* last_;
  const std::uint8_t* limit_;
  bool decimal_;
};

// Digits accumulated in an unsigned 32-bit number, with a note when the
// accumulation passed 32 bits.
struct Accumulation {
  std::uint64_t value = 0;
  bool anyDigit = false;
  bool passed32 = false;

  void Add(int radix, int digit) {
    anyDigit = true;
    if (passed32) return;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kLowWord) passed32 = true;
  }
};

// Applies the sign to a 32-bit accumulation. Sets SCAN_REAL unless the result
// is a 32-bit whole number: a positive one below 2^31 or a negative one down
// to -2^31. The integer reading is the 32-bit pattern of the result.
void SetIntegerReading(ScanResult& result, const Accumulation& digits, bool negative) {
  if (!digits.anyDigit || digits.passed32) {
    result.flags |= SCAN_REAL;
    return;
  }
  std::uint32_t pattern = static_cast<std::uint32_t>(digits.value);
  if (negative) {
    pattern = 0u - pattern;
    if (pattern != 0 && (pattern & kSignBit) == 0) result.flags |= SCAN_REAL;
  } else if ((pattern & kSignBit) != 0) {
    result.flags |= SCAN_REAL;
  }
  result.integer = static_cast<Long>(pattern);
}

// The state of the real reading of a decimal number.
struct DecimalMantissa {
  std::uint64_t mantissa = 0;  // the first 18 significant digits
  int stored = 0;              // digits held in mantissa
  int beforePoint = 0;         // digits before the point, leading zeros included
  int leadingZeros = 0;        // zeros before the first non-zero digit
  bool point = false;
  bool digitAfterPoint = false;
  bool anyDigit = false;

  void AddDigit(int digit) {
    anyDigit = true;
    if (point) {
      digitAfterPoint = true;
    } else {
      ++beforePoint;
    }
    if (stored == 0 && digit == 0) {
      ++leadingZeros;
    } else if (stored < kMantissaDigits) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
      ++stored;
    }
  }
};

// Reads digits and points up to the first character that ends the mantissa,
// going on from what m holds.
void ReadMantissa(NumberCursor& cursor, DecimalMantissa& m) {
  for (;;) {
    const std::uint8_t c = cursor.Next();
    if (c >= '0' && c <= '9') {
      m.AddDigit(c - '0');
    } else if (c == '.' && !m.point) {
      m.point = true;
    } else {
      // A second point ends the mantissa; with no digit read it belongs to it.
      if (c != '.' || m.anyDigit) cursor.Unread();
      return;
    }
  }
}

// The exponent after "E" or "D", saturated at 32767 in magnitude. Sets
// letterSeen when the letter is there, with or without digits.
int ReadExponent(NumberCursor& cursor, bool& letterSeen) {
  const std::uint8_t c = cursor.Next();
  if (c != 'E' && c != 'D') {
    cursor.Unread();
    return 0;
  }
  letterSeen = true;
  const bool negative = cursor.ReadSign();
  int exponent = 0;
  // Once above 3276 any further digit passes 32767, so saturating the sum is
  // all the clamp needs; later digits are still consumed.
  for (int digit; (digit = cursor.NextDigit(10)) >= 0;) {
    exponent = std::min(exponent * 10 + digit, kExponentCeiling);
  }
  return negative ? -exponent : exponent;
}

const Extended& LargestDouble() {
  static const Extended kLargest{false, 17406, 0xFFFFFFFFFFFFFC00u};
  return kLargest;
}

// Scales the mantissa by the power of ten and rounds it to a double once.
void SetRealReading(ScanResult& result, DecimalMantissa m, int exponent, bool negative) {
  if (m.mantissa == 0) {
    result.real = 0.0;
    return;
  }
  // A whole number whose digits were all stored and that lies below 2^53 is
  // its own double: the scaling below comes within far less than half a unit
  // of a double's last place of it, so it rounds to exactly that number.
  constexpr std::uint64_t kExactDoubleLimit = std::uint64_t{1} << 53;
  if (exponent == 0 && !m.point && m.stored == m.beforePoint - m.leadingZeros &&
      m.mantissa < kExactDoubleLimit) {
    const double whole = static_cast<double>(m.mantissa);
    result.real = negative ? -whole : whole;
    return;
  }
  for (; m.stored < kMantissaDigits; ++m.stored) m.mantissa *= 10;
  const int scale = std::clamp(exponent + m.beforePoint - m.leadingZeros - kMantissaDigits,
                               kSmallestScale, kLargestScale);
  const Extended scaled = ScaleByPowerOfTen(ExtendedFromUnsigned(m.mantissa), scale);
  double magnitude;
  if (ExtendedCompareMagnitude(scaled, LargestDouble()) >= 0) {
    result.flags |= SCAN_OVERFLOW;
    magnitude = std::numeric_limits<double>::infinity();
  } else {
    magnitude = ExtendedToDouble(scaled);
  }
  result.real = negative ? -magnitude : magnitude;
}

// The digits that follow at once at the start of a decimal number, read in
// one go: what Add and AddDigit of each one would make of a fresh
// accumulation and mantissa. The zeros before the first other digit are only
// counted; up to 18 digits after them make the mantissa, whose value is the
// whole number's as long as it has at most 10 digits (with more it is past
// 32 bits, where the accumulation's value no longer counts).
void ReadFirstDigits(NumberCursor& cursor, Accumulation& digits, DecimalMantissa& m) {
  const std::uint8_t* const start = cursor.Position();
  const std::uint8_t* const limit = cursor.Limit();
  const std::uint8_t* p = start;
  while (p != limit && *p == '0') ++p;
  const std::uint8_t* const significant = p;
  const std::uint8_t* const stop =
      limit - significant > kMantissaDigits ? significant + kMantissaDigits : limit;
  std::uint64_t value = 0;
  constexpr std::uint64_t kEightDigits = 100000000;
  for (std::uint64_t eight = 0; stop - p >= 8 && ReadEightDigits(p, eight); p += 8)
    value = value * kEightDigits + eight;
  for (unsigned digit; p != stop && (digit = *p - unsigned{'0'}) < 10; ++p)
    value = value * 10 + digit;
  const auto stored = static_cast<int>(p - significant);
  while (p != limit && *p - unsigned{'0'} < 10) ++p;
  cursor.Skip(p);
  if (p == start) return;
  m.anyDigit = digits.anyDigit = true;
  m.beforePoint = static_cast<int>(p - start);
  m.leadingZeros = static_cast<int>(significant - start);
  m.stored = stored;
  m.mantissa = value;
  constexpr std::ptrdiff_t kDigitsBelow32Bits = 10;
  digits.passed32 = p - significant > kDigitsBelow32Bits || value > kLowWord;
  digits.value = value;
}

// The integer reading and the real reading in one pass: both start with the
// sign and the digits up to the first character that is no digit, which is
// where the integer reading ends; the real reading goes on from there with
// the point, the digits after it and the exponent.
ScanResult ReadDecimal(NumberCursor& cursor) {
  ScanResult result;
  const bool negative = cursor.ReadSign();
  Accumulation digits;
  DecimalMantissa mantissa;
  ReadFirstDigits(cursor, digits, mantissa);
  // The digits after a blank.
  for (int digit; (digit = cursor.NextDigit(10)) >= 0;) {
    digits.Add(10, digit);
    mantissa.AddDigit(digit);
  }
  SetIntegerReading(result, digits, negative);
  bool letterSeen = false;
  int exponent = 0;
  // At the limit there is neither a point nor an exponent to read.
  if (!cursor.AtLimit()) {
    ReadMantissa(cursor, mantissa);
    exponent = ReadExponent(cursor, letterSeen);
  }
  SetRealReading(result, mantissa, exponent, negative);
  if (mantissa.point || mantissa.digitAfterPoint || letterSeen) result.flags |= SCAN_REAL;
  return result;
}

// Every bit of a hexadecimal or octal number: the top 64 significant bits,
// how many bits lie below them and whether any of those is set.
struct WideBits {
  std::uint64_t top = 0;
  int below = 0;
  bool sticky = false;

  void Add(int digit, int bitsPerDigit) {
    const auto bits = static_cast<std::uint64_t>(digit);
    // While the top 64 bits have room for the whole digit, it goes in at once.
    if ((top >> (64 - bitsPerDigit)) == 0) {
      top = (top << bitsPerDigit) | bits;
      return;
    }
    for (int bit = bitsPerDigit - 1; bit >= 0; --bit) {
      const std::uint64_t value = (bits >> bit) & 1u;
      if ((top >> 63) == 0) {
        top = (top << 1) | value;
      } else {
        ++below;
        sticky = sticky || value != 0;
      }
    }
  }

  // The 32-bit accumulation of the same digits, which is past 32 bits when
  // their value is.
  Accumulation Accumulated(bool anyDigit) const {
    Accumulation digits;
    digits.anyDigit = anyDigit;
    digits.passed32 = below > 0 || top > kLowWord;
    digits.value = top;
    return digits;
  }

  // Rounded to a double once: a set bit below the top 64 is kept as the
  // lowest significand bit, which is far enough below the 53 bits of a double
  // to round as the exact value would.
  double ToDouble() const {
    if (below == 0) return ExtendedToDouble(ExtendedFromUnsigned(top));
    const Extended value{false, static_cast<std::uint16_t>(Extended::kBias + 63 + below),
                         top | (sticky ? 1u : 0u)};
    return ExtendedToDouble(value);
  }
};

// A hexadecimal or octal number, whose digits carry bitsPerDigit bits each.
template <int bitsPerDigit>
ScanResult ReadBased(NumberCursor& cursor) {
  constexpr int radix = 1 << bitsPerDigit;
  ScanResult result;
  result.radix = static_cast<std::uint8_t>(radix);
  const bool negative = cursor.ReadSign();
  // No blank comes between the digits, so they are read in one go.
  WideBits all;
  const std::uint8_t* const start = cursor.Position();
  const std::uint8_t* const limit = cursor.Limit();
  const std::uint8_t* p = start;
  // The first 64 / bitsPerDigit digits always find room for all their bits
  // in the top 64 (before the k-th, the top holds at most (k - 1) digits'
  // bits), so they go in without Add's test; any digit after them takes Add.
  constexpr std::ptrdiff_t kDigitsWithRoom = 64 / bitsPerDigit;
  const std::uint8_t* const roomy = limit - p > kDigitsWithRoom ? p + kDigitsWithRoom : limit;
  for (int digit; p != roomy && (digit = kDigitValues[*p]) < radix; ++p)
    all.top = (all.top << bitsPerDigit) | static_cast<std::uint64_t>(digit);
  if (p == roomy) {
    for (int digit; p != limit && (digit = kDigitValues[*p]) < radix; ++p)
      all.Add(digit, bitsPerDigit);
  }
  cursor.Skip(p);
  const Accumulation digits = all.Accumulated(p != start);
  SetIntegerReading(result, digits, negative);
  if (digits.passed32) {
    // Beyond 32 bits the field is the value of all its digits.
    const double magnitude = all.ToDouble();
    result.real = negative ? -magnitude : magnitude;
  } else {
    result.real = result.integer;
  }
  return result;
}

// The shortcut for the usual field, a plain whole decimal number: an
// optional sign, then one to ten digits at once, ended by the limit or by a
// character that no decimal number goes on with (neither a digit, a blank,
// a point nor an exponent letter). Such a number is what ReadDecimal makes
// of it: the sign, the digits that ReadFirstDigits reads (all of them, and
// all stored, since ten are below the eighteen of the mantissa), no digit
// after a blank, no point, no exponent; so its integer reading is
// SetIntegerReading's of the digits' value (past 32 bits from 4294967296
// on), and its real reading is that value, below 2^53 and so its own
// double, or 0.0 for a zero with either sign, as SetRealReading gives it.
// Any other text (a blank, a point or an exponent after the digits, a sign
// with no digit right after it, more than ten digits, no digit) is left to
// ReadDecimal: false then, with nothing read.
bool ReadPlainWholeNumber(const std::uint8_t*& position, const std::uint8_t* limit,
                          ScanResult& result) {
  const WholeDigits read = ReadWholeDigits(position, limit);
  const std::uint8_t* const p = read.end;
  if (p == read.first) return false;
  if (p != limit) {
    const std::uint8_t next = Uppercase(*p);
    if ((next >= '0' && next <= '9') || IsNumberBlank(next) || next == '.' || next == 'E' ||
        next == 'D')
      return false;
  }
  Accumulation digits;
  digits.anyDigit = true;
  digits.value = read.value;
  digits.passed32 = read.value > kLowWord;
  result = ScanResult{};
  SetIntegerReading(result, digits, read.negative);
  const double whole = static_cast<double>(read.value);
  result.real = read.value == 0 ? 0.0 : read.negative ? -whole : whole;
  position = p;
  return true;
}

}  // namespace

ScanResult ReadNumber(const std::uint8_t*& position, const std::uint8_t* limit, int radix) {
  ScanResult result;
  if (radix == 0 && ReadPlainWholeNumber(position, limit, result)) return result;
  return ReadNumberInGeneral(position, limit, radix);
}

ScanResult ReadNumberInGeneral(const std::uint8_t*& position, const std::uint8_t* limit,
                               int radix) {
  NumberCursor cursor(position, limit, radix == 0);
  constexpr int kHexadecimalBits = 4;
  constexpr int kOctalBits = 3;
  ScanResult result = radix == 0    ? ReadDecimal(cursor)
                      : radix == 16 ? ReadBased<kHexadecimalBits>(cursor)
                                    : ReadBased<kOctalBits>(cursor);
  position = cursor.Position();
  return result;
}

}  // namespace valscope
