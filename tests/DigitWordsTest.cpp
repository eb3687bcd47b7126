// The digit value of every byte; the hexadecimal digits of an eight-byte
// word, read at once, against the same digits read one at a time: every byte
// value at every place, and random words of digits, letters near them and
// bytes with the top bit set; and the sign and digits of a whole number
// against the same read one at a time, before every limit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "runtime/input/DigitWords.h"

namespace valscope {
namespace {

// The count and value of the hexadecimal digits that start the eight bytes,
// one byte at a time.
std::string DigitsOneAtATime(const std::array<std::uint8_t, 8>& bytes) {
  std::uint32_t value = 0;
  int count = 0;
  while (count < 8 && kDigitValues[bytes[count]] < 16)
    value = value << 4 | kDigitValues[bytes[count++]];
  return std::to_string(count) + " digits, " + std::to_string(count == 0 ? 0 : value);
}

std::string DigitsAtOnce(const std::array<std::uint8_t, 8>& bytes) {
  std::uint32_t value = 0;
  const int count = ReadHexDigitWord(bytes.data(), value);
  return std::to_string(count) + " digits, " + std::to_string(count == 0 ? 0 : value);
}

std::string Shown(const std::array<std::uint8_t, 8>& bytes) {
  std::string shown;
  for (const std::uint8_t b : bytes) shown += std::to_string(b) + " ";
  return shown;
}

// Every byte's digit value, from the digits and letters it stands for.
TEST(DigitWords, DigitValueOfEveryByte) {
  const std::string digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<std::uint8_t>(c);
    const std::size_t at = digits.find(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    const auto expected =
        at != std::string::npos ? static_cast<unsigned>(at) : unsigned{kNotADigit};
    EXPECT_EQ(kDigitValues[byte], expected) << c;
  }
}

TEST(DigitWords, EveryByteAtEveryPlaceOfAWordOfDigits) {
  for (int place = 0; place < 8; ++place) {
    for (int c = 0; c < 256; ++c) {
      std::array<std::uint8_t, 8> bytes = {'F', 'e', '9', '0', 'A', 'b', '7', 'C'};
      bytes[place] = static_cast<std::uint8_t>(c);
      EXPECT_EQ(DigitsAtOnce(bytes), DigitsOneAtATime(bytes)) << Shown(bytes);
    }
  }
}

TEST(DigitWords, RandomWordsReadAsOneDigitAtATime) {
  const std::string alphabet = "0123456789ABCDEFabcdef/:@G`g\x10\x19\x30\xb0\xc1\xe6\xff&,";
  std::mt19937 random(16u);
  for (int round = 0; round < 100000; ++round) {
    std::array<std::uint8_t, 8> bytes{};
    // Mostly digits, so that every count comes often.
    for (std::uint8_t& b : bytes) {
      b = static_cast<std::uint8_t>(
          alphabet[random() % (random() % 4 == 0 ? alphabet.size() : 22)]);
    }
    ASSERT_EQ(DigitsAtOnce(bytes), DigitsOneAtATime(bytes)) << Shown(bytes);
  }
}

// The sign and the digits of a whole number in the text before limit, one
// character at a time, as text: a sign is taken even at limit, and at most
// ten digits follow it.
std::string WholeDigitsOneAtATime(const std::string& text, std::size_t limit) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative || (!text.empty() && text[0] == '+')) at = 1;
  const std::size_t first = at;
  std::uint64_t value = 0;
  while (at < limit && at - first < 10 && text[at] >= '0' && text[at] <= '9')
    value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
  return "first " + std::to_string(first) + " end " + std::to_string(at) + " value " +
         std::to_string(value) + (negative ? " negative" : "");
}

std::string WholeDigitsAtOnce(const std::string& text, std::size_t limit) {
  // The text ends with its zero byte, as a line does.
  std::vector<std::uint8_t> line(text.begin(), text.end());
  line.push_back(0);
  const WholeDigits read = ReadWholeDigits(line.data(), line.data() + limit);
  return "first " + std::to_string(read.first - line.data()) + " end " +
         std::to_string(read.end - line.data()) + " value " + std::to_string(read.value) +
         (read.negative ? " negative" : "");
}

TEST(DigitWords, WholeDigitsReadAsOneAtATimeBeforeEveryLimit) {
  const std::vector<std::string> texts = {
      "",           "-",           "+",           "0",           "-7",
      "+-7",        "--7",         "12345678",    "+12345678",   "123456789",
      "1234567890", "-1234567890", "12345678901", "-9999999999", "99999999999999",
      "0000000000", "-0000000001", "1234a5678",   "12345678x",   "1234567 8",
      "123456789/", "12345678:9",  "7\xff",       "7&",          "&H1",
  };
  for (const std::string& text : texts) {
    for (std::size_t limit = 0; limit <= text.size(); ++limit) {
      EXPECT_EQ(WholeDigitsAtOnce(text, limit), WholeDigitsOneAtATime(text, limit))
          << "\"" << text << "\", limit " << limit;
    }
  }
}

}  // namespace
}  // namespace valscope
