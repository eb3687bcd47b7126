/*
 * Checks that a single byte becomes a finished key with a character and a scan code, and that the
 * reader hands out such keys one by one in the order the bytes were fed.
 */
#include <gtest/gtest.h>

#include "platform/ByteKeys.h"
#include "platform/KeyDecoder.h"

namespace valscope {
namespace {

TEST(ByteKeysTest, CharactersGetTheScanCodesOfTheirKeys) {
  struct Case {
    std::uint8_t byte, chChar, chScan;
  };
  // Characters on the same key share its scan code, as '1' and '!' do with 2; the byte 0xE9, above
  // ASCII, gets scan code 0.
  const Case cases[] = {
      {'a', 'a', 0x1E}, {'A', 'A', 0x1E}, {'z', 'z', 0x2C}, {'1', '1', 0x02},
      {'!', '!', 0x02}, {'0', '0', 0x0B}, {'=', '=', 0x0D}, {'/', '/', 0x35},
      {'?', '?', 0x35}, {'`', '`', 0x29}, {'|', '|', 0x2B}, {' ', ' ', 0x39},
      {13, 13, 0x1C},   {27, 27, 0x01},   {9, 9, 0x0F},     {8, 8, 0x0E},
      {127, 8, 0x0E},  // Backspace as terminals send it
      {3, 3, 0x2E},     {20, 20, 0x14},   {28, 28, 0x2B},   {30, 30, 0x07},
      {0, 0, 0x03},  // NUL is Ctrl+2, never the pair 0/0 that means Ctrl+C
      {0xE9, 0xE9, 0},
  };
  for (const Case& c : cases) {
    const KBDKEYINFO key = KeyFromByte(c.byte);
    EXPECT_EQ(key.chChar, c.chChar) << int{c.byte};
    EXPECT_EQ(key.chScan, c.chScan) << int{c.byte};
    EXPECT_EQ(key.fbStatus, KEY_STATUS_FINAL);
  }
}

TEST(ByteKeysTest, ReaderGivesOneKeyPerByteInOrder) {
  ByteKeyReader reader;
  const std::uint8_t bytes[] = {'x', 27, 13};
  reader.Feed(bytes, 2);
  reader.Feed(bytes + 2, 1);
  // Byte 27 is a key at once: the reader does not hold it back as the possible start of a
  // sequence.
  EXPECT_FALSE(reader.Pending());
  for (std::uint8_t expected : bytes) {
    const std::optional<KBDKEYINFO> key = reader.Next();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->chChar, expected);
  }
  EXPECT_EQ(reader.Next(), std::nullopt);
}

}  // namespace
}  // namespace valscope
