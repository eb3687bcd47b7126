// The message table and the text of a run-time code: two-digit error texts,
// messages, and the fallbacks for unknown and internal codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "runtime/frame/MessageTable.h"

namespace valscope {
namespace {

// The message table as the program must have it, in table order.
struct Message {
  std::uint16_t id;
  std::string text;
  bool operator==(const Message&) const = default;
};

void PrintTo(const Message& message, std::ostream* os) {
  *os << std::hex << message.id << " \"" << message.text << "\"";
}

const std::vector<Message> kTableMessages = {
    {0x8000, "Redo from start"},
    {0x8001, "Bytes free\r"},
    {0x8006, "Random-number seed (-32768 to 32767)"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x8009, " of "},
    {0x800A, "line "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x800E, "Error 00 occurred"},
    {0x800F, "Unprintable error"},
    {0x8010, "Internal error"},
};

// The ErrorCodes that read "Error NN occurred".
const std::vector<int> kNumberedCodes = {2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14, 16, 19, 20, 24,
                                         25, 27, 39, 40, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61,
                                         62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76};

// The entries of a message block, read by its format: "<<FMSG>>", then per
// entry a little-endian id and a NUL-terminated text, then the id 0xFFFF as
// the block's last two bytes. A break of the format fails the test.
std::vector<Message> EntriesOf(std::span<const std::uint8_t> block) {
  const std::string bytes(block.begin(), block.end());
  std::vector<Message> entries;
  EXPECT_EQ(bytes.substr(0, 8), "<<FMSG>>");
  for (std::size_t at = 8; at + 2 <= bytes.size();) {
    const auto id = static_cast<std::uint16_t>(block[at] | block[at + 1] << 8);
    at += 2;
    if (id == 0xFFFF) {
      EXPECT_EQ(at, bytes.size()) << "bytes after the id 0xFFFF";
      return entries;
    }
    const std::size_t end = bytes.find('\0', at);
    if (end == std::string::npos) break;
    entries.push_back({id, bytes.substr(at, end - at)});
    at = end + 1;
  }
  ADD_FAILURE() << "the block is not ended by the id 0xFFFF";
  return entries;
}

TEST(MessageTable, BlockHoldsTheTableMessagesInOrder) {
  EXPECT_EQ(EntriesOf(MessageBlock()), kTableMessages);
}

TEST(MessageTable, ErrorCodeTableListsTheNumberedCodesEndedBy0xFF) {
  std::vector<int> expected = kNumberedCodes;
  expected.push_back(0xFF);
  const std::span<const std::uint8_t> table = ErrorCodeTable();
  EXPECT_EQ(std::vector<int>(table.begin(), table.end()), expected);
}

bool Numbered(int low) {
  return std::find(kNumberedCodes.begin(), kNumberedCodes.end(), low) != kNumberedCodes.end();
}

std::string NumberedText(int low) {
  char text[32];
  std::snprintf(text, sizeof text, "Error %02d occurred", low);
  return text;
}

TEST(MessageTableErrorText, OnlyTheLowByteOfAnErrorCodeIsLookedAt) {
  for (int high : {0x00, 0x01, 0x7F}) {
    for (int low = 0; low < 256; ++low) {
      const auto code = static_cast<std::uint16_t>(high << 8 | low);
      if (code == 0) continue;
      const std::string expected = Numbered(low) ? NumberedText(low) : "Unprintable error";
      EXPECT_EQ(ErrorText(code), expected) << "code " << code;
    }
  }
  EXPECT_EQ(ErrorText(7), "Error 07 occurred");
  EXPECT_EQ(ErrorText(62), "Error 62 occurred");
  EXPECT_EQ(ErrorText(255), "Unprintable error");
}

TEST(MessageTableErrorText, MessageIdsAndInternalCodes) {
  for (const Message& message : kTableMessages) {
    EXPECT_EQ(ErrorText(message.id), message.text) << "code " << message.id;
  }
  // Ids that the table lacks, and internal codes.
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0x8002, "Unprintable error"}, {0x8003, "Unprintable error"}, {0x8004, "Unprintable error"},
      {0x8005, "Unprintable error"}, {0x8011, "Unprintable error"}, {0x8FFF, "Unprintable error"},
      {0x9000, "Internal error"},    {0x93FF, "Internal error"},    {0x9800, "Internal error"},
      {0x9802, "Internal error"},    {0xFFFF, "Internal error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << "code " << c.code;
}

TEST(MessageTableMessageText, GivesTheTextOfEveryMessage) {
  for (const Message& message : kTableMessages) {
    const auto text = MessageText(message.id);
    ASSERT_TRUE(text.has_value()) << "id " << message.id;
    EXPECT_EQ(*text, message.text) << "id " << message.id;
  }
}

TEST(MessageTableMessageText, AbsentIdsHaveNoText) {
  const std::uint16_t ids[] = {0x8002, 0x8005, 0x8011, 0x8FFF, 0x0000, 0xFFFF};
  for (std::uint16_t id : ids) {
    EXPECT_FALSE(MessageText(id).has_value()) << "id " << id;
  }
  ASSERT_TRUE(MessageText(0x8000).has_value());
  EXPECT_EQ(*MessageText(0x8000), "Redo from start");
}

}  // namespace
}  // namespace valscope
