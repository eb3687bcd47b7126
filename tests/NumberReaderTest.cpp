// The number engine reads the digits at the start of a decimal number in one
// go and the digits after a blank one at a time. A sign followed by a blank
// sends every digit the second way: both must give the same readings (the
// integer, the real's bits, the flags) and stop at the same character.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "runtime/input/NumberReader.h"

namespace valscope {
namespace {

struct Reading {
  ScanResult result;
  std::string rest;  // the text from where the reading stopped
};

using Reader = ScanResult (*)(const std::uint8_t*&, const std::uint8_t*, int);

// The reading of the text, which ends with a zero byte, as a field gives it
// to the reader; with a limit before the text's end when limit is shorter.
Reading Read(const std::string& text, Reader reader = &ReadNumber, int radix = 0,
             std::size_t limit = std::string::npos) {
  std::vector<std::uint8_t> line(text.begin(), text.end());
  line.push_back(0);
  const std::uint8_t* position = line.data();
  Reading reading;
  reading.result = reader(position, line.data() + std::min(limit, text.size()), radix);
  reading.rest =
      std::string(reinterpret_cast<const char*>(position), line.data() + text.size() - position);
  return reading;
}

void ExpectSameReading(const Reading& got, const Reading& expected, const std::string& text) {
  EXPECT_EQ(got.result.flags, expected.result.flags) << text;
  if ((expected.result.flags & SCAN_REAL) == 0) {
    EXPECT_EQ(got.result.integer, expected.result.integer) << text;
  }
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.result.real),
            std::bit_cast<std::uint64_t>(expected.result.real))
      << text << ": " << got.result.real << " against " << expected.result.real;
  EXPECT_EQ(got.rest, expected.rest) << text;
}

TEST(NumberReader, DigitsInOneGoReadAsDigitsOneAtATime) {
  const std::vector<std::string> digits = {
      "0",
      "000",
      "7",
      "12",
      "123",
      "1234",
      "12345",
      "123456",
      "1234567",
      "12345678",
      "123456789",
      "99999999",
      "100000000",
      "2147483647",
      "2147483648",
      "4294967295",
      "4294967296",
      "9999999999",
      "10000000000",
      "00000000004294967295",
      "00000000004294967296",
      "9007199254740993",
      "12345678901234567",
      "123456789012345678",
      "1234567890123456789",
      "18446744073709551615",
      "18446744073709551616",
      "1234567890123456789012345",
      "000000000000000000000000001",
      "100000000000000000000000000000",
      "999999999999999999999999999999",
  };
  // What may follow the digits: the end, more of the number, or other text.
  const std::vector<std::string> tails = {
      "",      ".5", ".",    "..",     "e3",   "D-2",  "E+400",
      "e-400", ",5", " 5",   "  7.25", "&",    "#",    "x",
      "/",     ":",  "\xb5", "\xf9",   "\xfa", "\xff", std::string(300, '1'),
  };
  for (const std::string& number : digits) {
    for (const std::string& tail : tails) {
      for (const char* sign : {"+", "-"}) {
        const std::string inOneGo = std::string(sign).append(number).append(tail);
        const std::string oneAtATime = std::string(sign).append(" ").append(number).append(tail);
        ExpectSameReading(Read(inOneGo), Read(oneAtATime), inOneGo);
      }
      // Without a sign the digits are read in one go as well.
      const std::string unsigned_ = number + tail;
      ExpectSameReading(Read(unsigned_), Read(std::string("+ ").append(unsigned_)), unsigned_);
    }
  }
}

// The shortcut for a plain whole number against the general reading: every
// reading the same (the integer too, which the shortcut always gives), on a
// table of the texts near the shortcut's edges and on random texts.
void ExpectAsInGeneral(const std::string& text, int radix = 0,
                       std::size_t limit = std::string::npos) {
  const Reading fast = Read(text, &ReadNumber, radix, limit);
  const Reading general = Read(text, &ReadNumberInGeneral, radix, limit);
  const std::string where = "\"" + text + "\", radix " + std::to_string(radix) + ", limit " +
                            std::to_string(std::min(limit, text.size()));
  ExpectSameReading(fast, general, where);
  EXPECT_EQ(fast.result.integer, general.result.integer) << where;
  EXPECT_EQ(fast.result.radix, general.result.radix) << where;
}

TEST(NumberReader, PlainWholeNumberShortcutIsTheGeneralReading) {
  const std::vector<std::string> numbers = {
      "",           "0",           "-0",          "+0",          "00",          "-00",
      "7",          "-7",          "+7",          "12345678",    "-12345678",   "123456789",
      "1234567890", "-1234567890", "2147483647",  "2147483648",  "-2147483648", "-2147483649",
      "4294967295", "4294967296",  "-4294967295", "-4294967296", "9999999999",  "-9999999999",
      "0000000001", "0000000000",  "00000000001", "12345678901", "-",           "+",
      "--1",        "+-1",         "-+1",         "- 1",         "+ 1",         "1 2",
  };
  const std::vector<std::string> tails = {
      "",     " ",    "\t",  "\n", "\r", ".", ".5",   "e",
      "E5",   "d",    "D-2", "&",  "#",  "!", "%",    ",",
      "x",    "a",    "f",   "/",  ":",  "0", "\x01", std::string(1, '\0') + "5",
      "\xff", "\xb0",
  };
  for (const std::string& number : numbers) {
    for (const std::string& tail : tails) {
      const std::string text = number + tail;
      ExpectAsInGeneral(text);
      for (std::size_t limit = 0; limit <= text.size(); ++limit) ExpectAsInGeneral(text, 0, limit);
      ExpectAsInGeneral(text, 8);
      ExpectAsInGeneral(text, 16);
    }
  }
}

TEST(NumberReader, PlainWholeNumberShortcutIsTheGeneralReadingOfRandomTexts) {
  // Mostly digits, so that whole numbers of every length come often.
  const std::string alphabet = "0123456789012345678901234567890123456789+- .eEdD&#%,x\t\r";
  std::mt19937 random(2027u);
  for (int round = 0; round < 50000; ++round) {
    std::string text(random() % 16, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ExpectAsInGeneral(text);
    if (::testing::Test::HasFailure()) return;
  }
}

// The digits of a hexadecimal or an octal number as hexadecimal digits of
// the same value (octal digits regrouped from their bits).
std::string AsHexadecimal(const std::string& digits, int radix) {
  if (radix == 16) return digits;
  std::string bits;
  for (const char c : digits) {
    const int d = c - '0';
    for (int bit = 2; bit >= 0; --bit) bits.push_back(((d >> bit) & 1) != 0 ? '1' : '0');
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    hex.push_back("0123456789ABCDEF"[std::stoi(bits.substr(i, 4), nullptr, 2)]);
  }
  return hex;
}

// Hexadecimal and octal numbers of every length up to well past 64 bits read
// as their exact value: up to 32 bits as the 32-bit pattern, beyond as the
// value rounded once (strtod of the same value in C's hexadecimal form).
TEST(NumberReader, BasedNumbersReadAsTheirExactValue) {
  std::mt19937 random(64u);
  for (const int radix : {16, 8}) {
    const std::string alphabet = radix == 16 ? "0123456789ABCDEFabcdef" : "01234567";
    const char top = radix == 16 ? 'F' : '7';
    for (std::size_t n = 1; n <= 40; ++n) {
      std::vector<std::string> numbers = {std::string(n, top), "1" + std::string(n - 1, '0'),
                                          std::string(n - 1, '0') + "1"};
      for (int i = 0; i < 20; ++i) {
        std::string digits(n, '0');
        for (char& c : digits) c = alphabet[random() % alphabet.size()];
        numbers.push_back(digits);
      }
      for (const std::string& number : numbers) {
        const std::string where = number + " in radix " + std::to_string(radix);
        const Reading reading = Read(number + "&", &ReadNumber, radix);
        const std::string hex = "0x" + AsHexadecimal(number, radix);
        const double exact = std::strtod(hex.c_str(), nullptr);
        EXPECT_EQ(reading.rest, "&") << where;
        if (exact < 4294967296.0) {
          // Up to 32 bits the number is its 32-bit pattern, in both readings.
          const auto value = static_cast<std::uint32_t>(exact);
          const auto pattern = static_cast<std::int32_t>(value);
          EXPECT_EQ(reading.result.integer, pattern) << where;
          EXPECT_EQ(reading.result.real, static_cast<double>(pattern)) << where;
          EXPECT_EQ((reading.result.flags & SCAN_REAL) != 0, value > 0x7FFFFFFFu) << where;
        } else {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(reading.result.real),
                    std::bit_cast<std::uint64_t>(exact))
              << where;
          EXPECT_NE(reading.result.flags & SCAN_REAL, 0) << where;
        }
      }
    }
  }
}

}  // namespace
}  // namespace valscope
