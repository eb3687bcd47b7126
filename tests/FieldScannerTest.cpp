/*
 * Checks how the field scanner turns typed text into a value of a requested type, which character
 * it hands back, and which error it raises. Most checks are tables: a row's text goes through the
 * fixture's Scan, which makes a zero-ended copy, calls the scanner and turns a raised error into a
 * plain code in an Outcome. The scanner, its temporary strings and the line buffer belong to the
 * fixture, so string results stay in use until a test releases them. Other tests compare the
 * scanner with strtoll on random whole numbers, and its two overloads with each other.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/arith/StringSpace.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/input/FieldScanner.h"
#include "tests/arith/ArithTestSupport.h"
#include "tests/support/EveryField.h"

namespace valscope {
namespace {

using arith_test::Raised;
using arith_test::ThrowingSink;

// What one ScanField call gave: the value and the next character, or the
// code it raised.
struct Outcome {
  // Stays 0 when the scan returns normally. After a raised error, next and rest keep their
  // defaults, so a test must look at this code before it trusts them.
  std::uint16_t error = 0;
  FieldValue value;
  std::uint8_t next = 0;
  std::string rest;  // the text from where position was left
};

// GoogleTest builds a fresh fixture for each test, so temporaries left in use by one test do not
// count against the next. ScanFn is public because the free function FieldsOf names it from
// outside the class.
class FieldScannerTest : public ::testing::Test {
 public:
  // One ScanField call, told the line's end or not.
  using ScanFn =
      std::function<std::uint8_t(const std::uint8_t*&, const std::uint8_t*, TypeCode, FieldValue&)>;

 protected:
  // Runs after the members below are built and before a test scans anything. The two arguments add
  // up to 0x10000, the size of data_.
  FieldScannerTest() { space_.Setup(0x100, 0xFF00); }

  Outcome Scan(const std::string& text, TypeCode type) {
    line_.assign(text.begin(), text.end());
    // The overload called here is given no end pointer, so the zero marks where the text stops.
    // Reading rest as a C string below depends on it too.
    line_.push_back(0);
    const std::uint8_t* position = line_.data();
    Outcome outcome;
    try {
      outcome.next = scanner_.ScanField(position, type, outcome.value);
      // Reached only on a normal return. The position must not have moved past the final zero, or
      // this read would leave line_. For "4x2" the X is consumed and rest is "2".
      outcome.rest = reinterpret_cast<const char*>(position);
    } catch (const Raised& raised) {
      // The exception ends ScanField but leaves scanner_ as it was at that moment, which
      // ScanResultFlagsAndRadix relies on for "1E400".
      outcome.error = raised.code;
    }
    return outcome;
  }

  std::string StringOf(const FieldValue& value) const {
    if (value.string == nullptr) return "<none>";
    return std::string(value.string->text, value.string->text + value.string->length);
  }

  // Keep this order of members: space_ is built from data_ and sink_, temps_ from space_, and
  // scanner_ from temps_, and C++ initializes members in the order of their declaration.
  ThrowingSink sink_;
  std::array<std::uint8_t, 0x10000> data_{};
  StringSpace space_{data_.data(), sink_};
  TempStrings temps_{space_, sink_};
  FieldScanner scanner_{sink_, temps_};
  std::vector<std::uint8_t> line_;
};

struct LongCase {
  const char* entry;
  // Ignored when error is set. The lowest value is written as -2147483647 - 1 because 2147483648
  // alone does not fit a 32-bit int.
  Long value;
  std::uint16_t error;  // 0: no error
};

TEST_F(FieldScannerTest, LongFields) {
  // Fractions round to the nearest whole number and ties go to the even one: 1.5 and 2.5 both give
  // 2. The range is judged after rounding, so 2147483647.5 becomes 2147483648 and raises 6, while
  // -2147483648.5 becomes -2147483648 and fits. A suffix the value does not suit raises 13
  // instead, as in "40000%". Hexadecimal up to FFFF is a 16-bit pattern, so &HFFFF is -1, but a
  // trailing & makes it 65535. Exponents such as 65537 and 4294967297 would wrap to 1 in 16 or 32
  // bits, and must still overflow.
  static const std::vector<LongCase> kCases = {
      {"", 0, 0},
      {"0", 0, 0},
      {"-0", 0, 0},
      {"+0", 0, 0},
      {"-", 0, 0},
      {"+", 0, 0},
      {".", 0, 0},
      {"..", 0, 0},
      {"2147483647", 2147483647, 0},
      {"-2147483648", -2147483647 - 1, 0},
      {"2147483648", 0, 6},
      {"-2147483649", 0, 6},
      {"1 000 000", 1000000, 0},
      {"1.5", 2, 0},
      {"2.5", 2, 0},
      {"-2.5", -2, 0},
      {"3.5", 4, 0},
      {"0.5", 0, 0},
      {"2147483647.4", 2147483647, 0},
      {"2147483647.5", 0, 6},
      {"-2147483648.5", -2147483647 - 1, 0},
      {"1E3", 1000, 0},
      {"1e3", 1000, 0},
      {"1D3", 1000, 0},
      {"1.5D2", 150, 0},
      {"1E", 1, 0},
      {"1E+", 1, 0},
      {"12D-", 12, 0},
      {"1E10", 0, 6},
      {"1E400", 0, 6},
      {"1E-400", 0, 0},
      {"0E999", 0, 0},
      {"E5", 0, 0},
      {"12%", 12, 0},
      {"12&", 12, 0},
      {"12 %", 12, 0},
      {"40000%", 0, 13},
      {"1.5%", 0, 13},
      {"1.5&", 0, 13},
      {"7!", 7, 0},
      {"2.5#", 2, 0},
      {"&H10", 16, 0},
      {"&h1f", 31, 0},
      {"&H-1F", -31, 0},
      {"&HFFFF", -1, 0},
      {"&H8000", -32768, 0},
      {"&HFFFF&", 65535, 0},
      {"&H8000&", 32768, 0},
      {"&H10000", 65536, 0},
      {"&HFFFFFFFF", -1, 0},
      {"&H80000000", -2147483647 - 1, 0},
      {"&HFFFFFFFF&", 0, 13},
      {"&H7FFFFFFF&", 2147483647, 0},
      {"&H100000000", 0, 6},
      {"&O17", 15, 0},
      {"&o17", 15, 0},
      {"&17", 15, 0},
      {"&H", 0, 0},
      {"&O", 0, 0},
      {"12 34", 1234, 0},
      // Beyond the table: blanks around the field, signs and exponents.
      {"   42   ", 42, 0},
      {"- 5", -5, 0},
      {"1 E 3", 1000, 0},
      {"-1.5E1", -15, 0},
      {"0.00125E4", 12, 0},
      {"1E-99999999999999999999", 0, 0},
      {"1E99999999999999999999", 0, 6},
      {"1E65537", 0, 6},
      {"1E4294967297", 0, 6},
      {"4294967297", 0, 6},
      {"-4294967296", 0, 6},
      {"&O37777777777", -1, 0},
      {"&O177777", -1, 0},
      {"&177777&", 65535, 0},
      {"&H-80000000", -2147483647 - 1, 0},
  };
  for (const LongCase& c : kCases) {
    SCOPED_TRACE(std::string("entry \"") + c.entry + "\"");
    const Outcome outcome = Scan(c.entry, TYPE_LONG);
    EXPECT_EQ(outcome.error, c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(outcome.value.number.type, TYPE_LONG);
    EXPECT_EQ(outcome.value.number.longValue, c.value);
    // Zero with an empty rest means the scan reached the end of the text, trailing blanks and type
    // suffix included.
    EXPECT_EQ(outcome.next, 0);
    EXPECT_EQ(outcome.rest, "");
  }
}

struct LeftoverCase {
  const char* entry;
  Long value;
  std::uint8_t next;
  const char* rest;
};

TEST_F(FieldScannerTest, FieldsThatLeaveACharacterBehind) {
  // A letter comes back in upper case: "abc" gives 0 and 'A'. Blanks inside a decimal number are
  // skipped, but a blank ends the digits after &H, so "&H1 0" gives 1 and '0', and the % in "&H1F
  // %" is no longer a suffix. In "&18" the 8 is no octal digit and ends the number at 1.
  static const std::vector<LeftoverCase> kCases = {
      {"12A", 12, 'A', ""},      {"1.2.3", 1, '.', "3"},  {"1..", 1, '.', ""},
      {"&H1 0", 1, '0', ""},     {"&H1F %", 31, '%', ""}, {"& H10", 0, 'H', "10"},
      {"&18", 1, '8', ""},       {"1.5+3", 2, '+', "3"},  {"abc", 0, 'A', "bc"},
      {"12 , 5", 12, ',', " 5"}, {"42 x", 42, 'X', ""},   {"4x2", 4, 'X', "2"},
  };
  for (const LeftoverCase& c : kCases) {
    SCOPED_TRACE(std::string("entry \"") + c.entry + "\"");
    const Outcome outcome = Scan(c.entry, TYPE_LONG);
    // A failed ASSERT leaves the whole test, not just this row, since the remaining fields mean
    // nothing after an error.
    ASSERT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.value.number.longValue, c.value);
    EXPECT_EQ(outcome.next, c.next);
    // The returned character is consumed.
    EXPECT_EQ(outcome.rest, c.rest);
  }
}

struct TypedCase {
  const char* entry;
  TypeCode type;
  // Expected TYPE_SINGLE values go through float first: 0.1f widened to a double is not the double
  // 0.1, and the comparison is exact.
  double value;  // the delivered value, widened to a double
  std::uint16_t error;
};

TEST_F(FieldScannerTest, OtherNumericTypes) {
  // The target type sets the range but not how the digits are read: &HFFFF is -1 even for a
  // double. For an integer, 40000 raises 6 because the target is too small, while "40000%" raises
  // 13 because its own suffix does not fit. Too small a magnitude is no error: 1E-50 as a single
  // gives 0.
  static const std::vector<TypedCase> kCases = {
      {"1.5", TYPE_DOUBLE, 1.5, 0},
      {"0.1", TYPE_DOUBLE, 0.1, 0},
      {"-2.5E-3", TYPE_DOUBLE, -2.5e-3, 0},
      {"1D308", TYPE_DOUBLE, 1e308, 0},
      {"1.79E308", TYPE_DOUBLE, 1.79e308, 0},
      {"1.8E308", TYPE_DOUBLE, 0, 6},
      {"1E309", TYPE_DOUBLE, 0, 6},
      {"-1E309", TYPE_DOUBLE, 0, 6},
      {"1E-400", TYPE_DOUBLE, 0.0, 0},
      // The mantissa keeps 18 digits, truncated: the "2" that would lift this
      // above the midpoint between 1 and the next double is dropped.
      {"1.000000000000000112", TYPE_DOUBLE, 1.0, 0},
      {"1.00000000000000012", TYPE_DOUBLE, 1.0000000000000002, 0},
      // The largest double reads; anything not below it overflows.
      {"1.7976931348623157E308", TYPE_DOUBLE, std::numeric_limits<double>::max(), 0},
      {"1.7976931348623159E308", TYPE_DOUBLE, 0, 6},
      {"12345", TYPE_DOUBLE, 12345.0, 0},
      {"&HFFFF", TYPE_DOUBLE, -1.0, 0},
      {"&HFFFF&", TYPE_DOUBLE, 65535.0, 0},
      {"&H100000000", TYPE_DOUBLE, 4294967296.0, 0},
      {"&H-100000000", TYPE_DOUBLE, -4294967296.0, 0},
      {"&O40000000000", TYPE_DOUBLE, 4294967296.0, 0},
      // 2^64 + 2^11 + 1: the set bit below the top 64 bits breaks the tie upwards.
      {"&H10000000000000801", TYPE_DOUBLE, 0x1.0000000000001p64, 0},
      {"&H10000000000000800", TYPE_DOUBLE, 0x1p64, 0},
      {"3.4E38", TYPE_SINGLE, static_cast<double>(3.4e38f), 0},
      {"3.4028235E38", TYPE_SINGLE, static_cast<double>(std::numeric_limits<float>::max()), 0},
      {"3.5E38", TYPE_SINGLE, 0, 6},
      {"-3.5E38", TYPE_SINGLE, 0, 6},
      {"1.5", TYPE_SINGLE, 1.5, 0},
      {"0.1", TYPE_SINGLE, static_cast<double>(0.1f), 0},
      {"1E-50", TYPE_SINGLE, 0.0, 0},
      {"1E400", TYPE_SINGLE, 0, 6},
      {"32767", TYPE_INTEGER, 32767, 0},
      {"-32768", TYPE_INTEGER, -32768, 0},
      {"40000", TYPE_INTEGER, 0, 6},
      {"-32769", TYPE_INTEGER, 0, 6},
      {"&HFFFF", TYPE_INTEGER, -1, 0},
      {"&H8000", TYPE_INTEGER, -32768, 0},
      {"&HFFFF&", TYPE_INTEGER, 0, 6},
      {"&H10000", TYPE_INTEGER, 0, 6},
      {"1.5", TYPE_INTEGER, 2, 0},
      {"32767.5", TYPE_INTEGER, 0, 6},
      {"-32768.5", TYPE_INTEGER, -32768, 0},
      {"2147483648", TYPE_INTEGER, 0, 6},
      {"1E10", TYPE_INTEGER, 0, 6},
      {"12%", TYPE_INTEGER, 12, 0},
      {"7!", TYPE_INTEGER, 7, 0},
      {"40000%", TYPE_INTEGER, 0, 13},
  };
  for (const TypedCase& c : kCases) {
    SCOPED_TRACE(std::string("entry \"") + c.entry + "\" type " + std::to_string(c.type));
    const Outcome outcome = Scan(c.entry, c.type);
    EXPECT_EQ(outcome.error, c.error);
    if (c.error != 0) continue;
    EXPECT_EQ(outcome.value.number.type, c.type);
    EXPECT_EQ(outcome.value.number.Widen(), c.value);
    EXPECT_EQ(outcome.next, 0);
  }
}

TEST_F(FieldScannerTest, RealReadingKeepsTheScaleOfLongAndSmallNumbers) {
  struct Case {
    const char* entry;
    double value;
  };
  // Leading zeros must not use up the 18 kept digits, or 1.234e-24, with 23 zeros after its point,
  // would read as 0. In the 22-digit number the dropped digits amount to 9012, far less than the
  // 262144 between neighbouring doubles of that size.
  static const std::vector<Case> kCases = {
      // 22 digits: only 18 are kept, the others still count before the point.
      {"1234567890123456789012", 1.234567890123456789e21},
      {"0.000000000000000000000001234", 1.234e-24},
      {"000123.4500", 123.45},
      {".5", 0.5},
      {"-6.02214076E23", -6.02214076e23},
      {"2.2250738585072014E-308", 2.2250738585072014e-308},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.entry);
    const Outcome outcome = Scan(c.entry, TYPE_DOUBLE);
    ASSERT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.value.number.real, c.value);  // exactly, to the last unit
  }
  // Below the smallest normal double: a denormal, no error.
  const Outcome tiny = Scan("1E-310", TYPE_DOUBLE);
  ASSERT_EQ(tiny.error, 0);
  // Together with the next check this rules out both a flush to zero and a rounding up to the
  // normal range.
  EXPECT_GT(tiny.value.number.real, 0.0);
  EXPECT_LT(tiny.value.number.real, std::numeric_limits<double>::min());
  // A zero loses its sign.
  const Outcome zero = Scan("-0.0", TYPE_DOUBLE);
  ASSERT_EQ(zero.error, 0);
  // The sign bit has to be asked for, because -0.0 compares equal to 0.0.
  EXPECT_FALSE(std::signbit(zero.value.number.real));
}

TEST_F(FieldScannerTest, ScanResultFlagsAndRadix) {
  struct Case {
    const char* entry;
    std::uint8_t flags;
    std::uint8_t radix;
  };
  // The flags describe the text, not the requested type. 12 fits 16 bits and sets nothing, 40000
  // sets SCAN_WIDE, and a suffix can raise the class: "12&" is wide although 12 is small. The
  // SCAN_REAL rows carry SCAN_WIDE as well, and so does a field without digits. A bare & already
  // selects radix 8.
  static const std::vector<Case> kCases = {
      {"12", 0, 0},
      {"40000", SCAN_WIDE, 0},
      {"1.5", SCAN_REAL | SCAN_WIDE, 0},
      {"1E5", SCAN_REAL | SCAN_WIDE, 0},
      {"1E400", SCAN_OVERFLOW | SCAN_REAL | SCAN_WIDE, 0},
      {"", SCAN_REAL | SCAN_WIDE, 0},
      {"12&", SCAN_WIDE, 0},
      {"7!", SCAN_REAL | SCAN_WIDE, 0},
      {"&HFFFF", 0, 16},
      {"&HFFFF&", SCAN_WIDE, 16},
      {"&H10000", SCAN_WIDE, 16},
      {"&HFFFFFFFF", SCAN_REAL | SCAN_WIDE, 16},
      {"&H100000000", SCAN_REAL | SCAN_WIDE, 16},
      {"&O17", 0, 8},
      {"&", SCAN_REAL | SCAN_WIDE, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("entry \"") + c.entry + "\"");
    Scan(c.entry, TYPE_DOUBLE);  // a raised error leaves the result behind
    EXPECT_EQ(scanner_.Result().flags, c.flags);
    EXPECT_EQ(scanner_.Result().radix, c.radix);
  }
  EXPECT_EQ(temps_.InUse(), 0);  // numeric fields make no strings
}

TEST_F(FieldScannerTest, NumberEndsAfter255Characters) {
  struct Case {
    std::string entry;
    Long value;
    std::uint8_t next;
  };
  // Blanks and leading zeros count towards the limit: 254 zeros and the 1 make 255, so the 2 is
  // returned as the next character. The &H prefix does not count, as 254 zeros and the 1 are still
  // read after it. With 253 zeros both digits fit.
  const std::vector<Case> cases = {
      {std::string(254, '0') + "12", 1, '2'},
      {"1" + std::string(254, ' ') + "2", 1, '2'},
      {"&H" + std::string(254, '0') + "1F", 1, 'F'},
      {std::string(253, '0') + "12", 12, 0},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Scan(c.entry, TYPE_LONG);
    ASSERT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.value.number.longValue, c.value);
    EXPECT_EQ(outcome.next, c.next);
  }
}

TEST_F(FieldScannerTest, StringFields) {
  struct Case {
    const char* entry;
    const char* text;
    std::uint8_t next;
  };
  // Blanks around an unquoted text are dropped, those inside quotes are kept, and a comma inside
  // quotes does not end the field. A missing closing quote lets the text run to the end of the
  // line. What follows a closing quote is the next character, again in upper case.
  static const std::vector<Case> kCases = {
      {"  abc  ,x", "abc", ','},
      {"\"a,b\"", "a,b", 0},
      {"\" padded \"  ,", " padded ", ','},
      {"\"unclosed", "unclosed", 0},
      {"a b  ", "a b", 0},
      {"", "", 0},
      {",", "", ','},
      {"\"x\"y", "x", 'Y'},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("entry \"") + c.entry + "\"");
    const Outcome outcome = Scan(c.entry, TYPE_STRING);
    ASSERT_EQ(outcome.error, 0);
    ASSERT_TRUE(temps_.IsTemporary(outcome.value.string));
    EXPECT_EQ(StringOf(outcome.value), c.text);
    EXPECT_EQ(outcome.next, c.next);
    // Gives the temporary back, so that rows added to the table cannot run into the limit tested
    // below.
    temps_.Release(outcome.value.string);
  }
}

TEST_F(FieldScannerTest, StringFieldRaisesWhenNoTemporaryIsLeft) {
  // The results are deliberately not released: each scan keeps one temporary, so after
  // TEMP_STRING_LIMIT of them the next scan finds none.
  for (int i = 0; i < TEMP_STRING_LIMIT; ++i) ASSERT_EQ(Scan("abc", TYPE_STRING).error, 0);
  EXPECT_EQ(Scan("abc", TYPE_STRING).error, ERR_STRING_FORMULA_TOO_COMPLEX);
}

// Decimal whole numbers, written in a few ways, must read as std::strtoll
// reads them, and fail with ErrorCode 6 beyond the range of the target.
TEST_F(FieldScannerTest, DecimalIntegersAgreeWithStrtoll) {
  // The fixed seed repeats the same values on each run with one standard library. Another library
  // may draw others, since the standard leaves the distributions' algorithms open.
  std::mt19937_64 random(0x5EED);
  std::uniform_int_distribution<long long> anyLong(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<long long> wide(-1000000000000LL, 1000000000000LL);
  std::uniform_int_distribution<long long> offset(-1000, 1000);
  std::uniform_int_distribution<int> style(0, 3);
  std::vector<long long> values;
  for (int i = 0; i < 1000; ++i) {
    values.push_back(anyLong(random));
    values.push_back(wide(random));
    // The offset is a long long, so the sum is computed in 64 bits and may pass INT32_MAX without
    // overflowing. These draws crowd the limits, where an error by one would show.
    values.push_back(INT32_MAX + offset(random));
    values.push_back(INT32_MIN + offset(random));
    values.push_back(INT16_MAX + offset(random));
    values.push_back(INT16_MIN + offset(random));
  }
  for (const long long v : values) {
    const std::string digits = std::to_string(v < 0 ? -v : v);
    // This draw is separate from the one that picks the layout below, so signs and layouts mix
    // freely. About a quarter of the values that are not negative get a "+".
    const std::string sign = v < 0 ? "-" : (style(random) == 0 ? "+" : "");
    std::string text;
    switch (style(random)) {
      case 1:
        text = sign;
        text += "00";
        text += digits;
        break;
      case 2:
        text = "  ";
        text += sign;
        text += digits;
        text += " ";
        break;
      default:
        text = sign + digits;
        break;
    }
    SCOPED_TRACE(text);
    // Base 10 is given outright so that the "00" style is not taken for octal. strtoll skips the
    // leading blanks and stops at the trailing one.
    const long long expected = std::strtoll(text.c_str(), nullptr, 10);
    // Proves that the text was built correctly before the scanner is judged by it.
    ASSERT_EQ(expected, v);

    const Outcome asLong = Scan(text, TYPE_LONG);
    if (expected >= INT32_MIN && expected <= INT32_MAX) {
      ASSERT_EQ(asLong.error, 0);
      EXPECT_EQ(asLong.value.number.longValue, expected);
    } else {
      EXPECT_EQ(asLong.error, ERR_OVERFLOW);
    }
    // The same text is scanned again for the narrower type: 40000 passes as a long but must
    // overflow here.
    const Outcome asInteger = Scan(text, TYPE_INTEGER);
    if (expected >= INT16_MIN && expected <= INT16_MAX) {
      ASSERT_EQ(asInteger.error, 0);
      EXPECT_EQ(asInteger.value.number.integer, expected);
    } else {
      EXPECT_EQ(asInteger.error, ERR_OVERFLOW);
    }
  }
}

}  // namespace
}  // namespace valscope

namespace valscope {
namespace {

// Every field of the line, scanned one after the other while a "," follows:
// each one's value (its bits), next character, position and raised code.
std::string FieldsOf(const FieldScannerTest::ScanFn& scan, TempStrings& temps,
                     const std::string& text, TypeCode type) {
  // The first callback scans one field, the second turns its value into text, so two scans can be
  // compared as plain strings.
  return test::EveryField(
      text,
      [&](const std::uint8_t*& position, const std::uint8_t* end, FieldValue& value) {
        return scan(position, end, type, value);
      },
      [&](const FieldValue& value) {
        if (value.string != nullptr) {
          std::string told(value.string->text, value.string->text + value.string->length);
          // The text is copied before the release, because the descriptor must not be read
          // afterwards. Releasing at each field keeps long runs within the limit of temporaries.
          temps.Release(value.string);
          return told;
        }
        std::uint64_t bits = 0;
        // The bits are compared rather than a printed number: they tell 0.0 from -0.0, and
        // std::to_string would round a double to six decimals.
        std::memcpy(&bits, &value.number.real, sizeof value.number.real);
        return std::to_string(value.number.type) + ":" + std::to_string(bits);
      });
}

// Given the line's end the scanner finds every field where it finds it
// without, for each type: over the limit of 255 characters too.
TEST_F(FieldScannerTest, TheLineEndGivenOrLookedForGivesTheSameFields) {
  // The mix covers plain, quoted and empty fields, fields that raise errors, and lengths on both
  // sides of the limit: 253 zeros and "12" just fit, 254 do not. The last line puts 300 nines
  // after a first field, so the count has to start anew there.
  const std::vector<std::string> lines = {
      "",
      "1737400095",
      " -12 , &H5FA27A66& ,&O17,1e3,  7",
      "\"quoted, text\" , plain text  ,",
      "99999999999,1.5D+400,&HFFFFFFFF&,x",
      std::string(254, '0') + "12",
      std::string(253, '0') + "12",
      std::string(255, '0') + "1,5",
      "1" + std::string(254, ' ') + "2",
      "&H" + std::string(254, '0') + "1F",
      "5," + std::string(300, '9'),
  };
  const ScanFn given = [this](const std::uint8_t*& position, const std::uint8_t* end, TypeCode type,
                              FieldValue& value) {
    return scanner_.ScanField(position, end, type, value);
  };
  // Takes the end pointer only to match ScanFn and leaves it unnamed and unused, so the scanner
  // has to find the end itself.
  const ScanFn lookedFor = [this](const std::uint8_t*& position, const std::uint8_t*, TypeCode type,
                                  FieldValue& value) {
    return scanner_.ScanField(position, type, value);
  };
  for (const std::string& line : lines) {
    for (const TypeCode type : {TYPE_INTEGER, TYPE_LONG, TYPE_SINGLE, TYPE_DOUBLE, TYPE_STRING}) {
      // Both calls share scanner_ and temps_. FieldsOf releases its strings, so neither call
      // leaves temporaries that could change the other's outcome.
      EXPECT_EQ(FieldsOf(given, temps_, line, type), FieldsOf(lookedFor, temps_, line, type))
          << line << " as type " << int{type};
    }
  }
}

}  // namespace
}  // namespace valscope
