// The digit value of every byte; the hexadecimal digits of an eight-byte
// word, read at once, against the same digits read one at a time: every byte
// value at every place, and random words of digits, letters near them and
// bytes with the top bit set.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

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

}  // namespace
}  // namespace valscope
