// The field scanner's shortcut for the usual TYPE_LONG field against the
// general way: on a table of texts at the shortcut's edges and on random
// ones, every field of the line gives the same value, next character,
// position, raised code and scan result (both readings, flags and radix).
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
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

using arith_test::ThrowingSink;

using ScanFn = std::uint8_t (FieldScanner::*)(const std::uint8_t*&, const std::uint8_t*, TypeCode,
                                              FieldValue&);

class LongFieldShortcutTest : public ::testing::Test {
 protected:
  LongFieldShortcutTest() { space_.Setup(0x100, 0xFF00); }

  // Every field of the line, scanned the given way, as text: for each its
  // outcome and the scan result it left.
  std::string FieldsOf(ScanFn scan, const std::string& text, TypeCode type) {
    return test::EveryField(
        text,
        [&](const std::uint8_t*& position, const std::uint8_t* end, FieldValue& value) {
          return (scanner_.*scan)(position, end, type, value);
        },
        [&](const FieldValue& value) {
          const ScanResult& result = scanner_.Result();
          std::string told = "type " + std::to_string(value.number.type);
          if (type == TYPE_LONG) told += " value " + std::to_string(value.number.longValue);
          told += " flags " + std::to_string(result.flags) + " radix " +
                  std::to_string(result.radix) + " real " +
                  std::to_string(std::bit_cast<std::uint64_t>(result.real));
          if ((result.flags & SCAN_REAL) == 0) told += " integer " + std::to_string(result.integer);
          return told;
        });
  }

  void ExpectAsInGeneral(const std::string& text) {
    for (const TypeCode type : {TYPE_LONG, TYPE_INTEGER, TYPE_DOUBLE}) {
      EXPECT_EQ(FieldsOf(&FieldScanner::ScanField, text, type),
                FieldsOf(&FieldScanner::ScanFieldInGeneral, text, type))
          << "\"" << text << "\" as type " << int{type};
    }
  }

  ThrowingSink sink_;
  std::array<std::uint8_t, 0x10000> data_{};
  StringSpace space_{data_.data(), sink_};
  TempStrings temps_{space_, sink_};
  FieldScanner scanner_{sink_, temps_};
};

TEST_F(LongFieldShortcutTest, EdgeTextsReadAsInGeneral) {
  const std::vector<std::string> numbers = {
      "",           "0",           "-0",          "+0",          "7",
      "-7",         "+7",          "--7",         "+-7",         "-",
      "+",          "32767",       "32768",       "-32768",      "-32769",
      "65535",      "65536",       "12345678",    "123456789",   "2147483647",
      "2147483648", "-2147483648", "-2147483649", "4294967295",  "4294967296",
      "9999999999", "0000000000",  "0000000001",  "00000000001", "12345678901",
      "1 2",        "- 1",         "1.5",         "1E3",         "1D3",
      "1e",         "&H",          "&h",          "&H0",         "&h1f",
      "&HFF",       "&H7FFF",      "&H8000",      "&HFFFF",      "&H10000",
      "&H7FFFFFFF", "&H80000000",  "&HFFFFFFFF",  "&H100000000", "&H00000000F",
      "&H0000000F", "&HabcdEF12",  "&H-1F",       "&H+1F",       "&HG",
      "&H1G",       "&H 1",        "& H1",        "&O17",        "&17",
      "&",          "&&",          "&H1F&&",
  };
  const std::vector<std::string> tails = {
      "",   "&",  "&,", ",",    ",5",   ",&H1", " ",
      "\t", "\n", "\r", "\r\n", "%",    "#",    "!",
      "&%", "x",  ".",  "e",    "D",    "0",    "F",
      "&0", "&x", "& ", "&\r",  "\xff", "\x01", std::string(1, '\0') + "5",
  };
  for (const std::string& number : numbers) {
    for (const std::string& tail : tails) {
      const std::string text = number + tail;
      ExpectAsInGeneral(text);
      ExpectAsInGeneral(std::string(" \t").append(text));
      if (HasFailure()) return;
    }
  }
}

TEST_F(LongFieldShortcutTest, RandomTextsReadAsInGeneral) {
  // Mostly digits, so that whole numbers of every length come often.
  const std::string alphabet =
      "0123456789012345678901234567890123456789ABCDEFabcdefHh&&&+-,,  .eE\r";
  std::mt19937 random(2027u);
  for (int round = 0; round < 40000; ++round) {
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    // Every other text starts as a hexadecimal field does.
    if (round % 2 == 0) text.insert(0, "&H");
    ExpectAsInGeneral(text);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace valscope
