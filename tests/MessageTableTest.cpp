// The message table and the text of a run-time code: two-digit error texts,
// messages, and the fallbacks for unknown and internal codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/frame/MessageTable.h"

namespace valscope {
namespace {

// The ErrorCodes that read "Error NN occurred".
const std::vector<int> kNumberedCodes = {2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14, 16, 19, 20, 24,
                                         25, 27, 39, 40, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 61,
                                         62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76};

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
  struct Case {
    std::uint16_t code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0x8000, "Redo from start"},
      {0x8001, "Bytes free\r"},
      {0x8002, "Unprintable error"},
      {0x8003, "Unprintable error"},
      {0x8004, "Unprintable error"},
      {0x8005, "Unprintable error"},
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
      {0x8011, "Unprintable error"},
      {0x8FFF, "Unprintable error"},
      {0x9000, "Internal error"},
      {0x93FF, "Internal error"},
      {0x9800, "Internal error"},
      {0x9802, "Internal error"},
      {0xFFFF, "Internal error"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << "code " << c.code;
}

TEST(MessageTableMessageText, AbsentIdsHaveNoText) {
  const std::uint16_t ids[] = {0x8002, 0x8005, 0x8011, 0x8FFF, 0x0000, 0xFFFF};
  for (std::uint16_t id : ids) {
    EXPECT_FALSE(MessageText(id).has_value()) << "id " << id;
  }
  ASSERT_TRUE(MessageText(0x8000).has_value());
  EXPECT_EQ(*MessageText(0x8000), "Redo from start");
}

// The input statement asks for the text of a trapped code plus 0x1000.
TEST(MessageTableMessageText, TrappedCodesAreNeverMessages) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_FALSE(MessageText(static_cast<std::uint16_t>(code + 0x1000)).has_value())
        << "code " << code;
  }
}

}  // namespace
}  // namespace valscope
