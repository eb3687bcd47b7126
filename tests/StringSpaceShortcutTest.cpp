// The string space's shortcuts (an allocation in a space that is one free
// block, the release of a first block followed by one free block) against
// the walk over the blocks: the same results where the blocks are sound, and
// every damage that the walk finds found at the same call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/arith/StringSpace.h"
#include "tests/arith/ArithTestSupport.h"

namespace valscope {
namespace {

using arith_test::BlockBytes;
using arith_test::CodeRaisedBy;
using arith_test::kSpaceBegin;
using arith_test::kSpaceBytes;
using arith_test::ThrowingSink;

void SetWordAt(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

class StringSpaceShortcut : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(space.Setup(kSpaceBegin, STRING_SPACE_END)); }

  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536);
  ThrowingSink errors;
  StringSpace space{bytes.data(), errors};
};

// Sound spaces: what the shortcut leaves is what the walk (FreeBytes, and the
// next allocation behind a second string) then finds.
TEST_F(StringSpaceShortcut, AllocationInAnEmptySpaceTakesItsStart) {
  for (const std::uint16_t length : std::vector<std::uint16_t>{1, 2, 7, 8, 255, 4096}) {
    StringDescriptor s;
    ASSERT_TRUE(space.Allocate(s, length));
    EXPECT_EQ(s.length, length);
    EXPECT_EQ(s.text, bytes.data() + kSpaceBegin + 4);
    EXPECT_EQ(space.FreeBytes(), kSpaceBytes - BlockBytes(length));
    space.Free(s);
    EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
  }
}

// A copy short enough for the shortcut and one just longer, which goes the
// way after the walk: both take the start of the space and hold the text.
TEST_F(StringSpaceShortcut, CopyInAnEmptySpaceTakesItsStartAtEveryLength) {
  std::vector<std::uint8_t> source(4096);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
  for (const std::uint16_t length : std::vector<std::uint16_t>{1, 15, 16, 17, 4096}) {
    StringDescriptor s;
    ASSERT_TRUE(space.AllocateCopy(s, source.data(), length));
    EXPECT_EQ(s.length, length);
    EXPECT_EQ(s.text, bytes.data() + kSpaceBegin + 4);
    EXPECT_EQ(std::memcmp(s.text, source.data(), length), 0) << length;
    EXPECT_EQ(space.FreeBytes(), kSpaceBytes - BlockBytes(length));
    space.Free(s);
    EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
  }
}

TEST_F(StringSpaceShortcut, AllocationOfTheWholeRoomOrMore) {
  StringDescriptor whole;
  ASSERT_TRUE(space.Allocate(whole, static_cast<std::uint16_t>(kSpaceBytes - 4)));
  EXPECT_EQ(space.FreeBytes(), 0u);
  // The release of a block that reaches the end: no free block follows.
  space.Free(whole);
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
  StringDescriptor tooLong;
  EXPECT_FALSE(space.Allocate(tooLong, static_cast<std::uint16_t>(kSpaceBytes - 3)));
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
}

TEST_F(StringSpaceShortcut, ReleaseOfTheFirstOfTwoAndOfOthersLeaveTheSameSpace) {
  // Taken in the orders that use the shortcut and that need the walk.
  for (const bool firstLast : {true, false}) {
    StringDescriptor first;
    StringDescriptor second;
    ASSERT_TRUE(space.AllocateCopy(first, reinterpret_cast<const std::uint8_t*>("first"), 5));
    ASSERT_TRUE(space.AllocateCopy(second, reinterpret_cast<const std::uint8_t*>("second"), 6));
    if (firstLast) {
      space.Free(second);
      space.Free(first);
    } else {
      space.Free(first);
      space.Free(second);
    }
    EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
    StringDescriptor again;
    ASSERT_TRUE(space.Allocate(again, 3));
    EXPECT_EQ(again.text, bytes.data() + kSpaceBegin + 4);
    space.Free(again);
  }
}

// A copy of the only string's descriptor points where the release's shortcut
// looks, but the block's reference names the string itself: the copy is
// refused, and the string is still released the short way.
TEST_F(StringSpaceShortcut, ReleaseOfACopyOfTheOnlyStringIsRefused) {
  StringDescriptor only;
  ASSERT_TRUE(space.AllocateCopy(only, reinterpret_cast<const std::uint8_t*>("only"), 4));
  StringDescriptor copy = only;
  EXPECT_EQ(CodeRaisedBy([&] { space.Free(copy); }), ERR_INTERNAL_STRING_SPACE);
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes - BlockBytes(4));
  space.Free(only);
  EXPECT_EQ(only.length, 0);
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
}

// Damage to a space in a shortcut's shape: every call that checks the blocks
// must find it, the shortcut's call as much as those that walk.
struct ShortcutDamage {
  const char* name;
  // true: damage to the space with one string owned (the release's shape);
  // false: to the space with none (the allocation's shape).
  bool owned;
  std::function<void(std::vector<std::uint8_t>&, StringDescriptor&)> apply;
};

void PrintTo(const ShortcutDamage& c, std::ostream* out) {
  *out << c.name;
}

class StringSpaceShortcutDamage : public StringSpaceShortcut,
                                  public testing::WithParamInterface<ShortcutDamage> {};

// The first string's block is 12 bytes: header, reference, "abcdefg" and a
// byte of padding.
constexpr std::uint32_t kFirstBlock = BlockBytes(7);

TEST_P(StringSpaceShortcutDamage, FoundByTheSameCallsAsByTheWalk) {
  StringDescriptor owned;
  if (GetParam().owned) {
    ASSERT_TRUE(space.AllocateCopy(owned, reinterpret_cast<const std::uint8_t*>("abcdefg"), 7));
  } else {
    // A string made and released leaves a reference that is free.
    StringDescriptor gone;
    ASSERT_TRUE(space.Allocate(gone, 4));
    space.Free(gone);
  }
  GetParam().apply(bytes, owned);
  StringDescriptor other;
  EXPECT_EQ(CodeRaisedBy([&] { space.Allocate(other, 5); }), ERR_INTERNAL_STRING_SPACE);
  EXPECT_EQ(CodeRaisedBy([&] { space.AllocateCopy(other, bytes.data(), 5); }),
            ERR_INTERNAL_STRING_SPACE);
  if (GetParam().owned) {
    EXPECT_EQ(CodeRaisedBy([&] { space.Free(owned); }), ERR_INTERNAL_STRING_SPACE);
  }
  EXPECT_EQ(CodeRaisedBy([&] { space.FreeBytes(); }), ERR_INTERNAL_STRING_SPACE);
}

INSTANTIATE_TEST_SUITE_P(
    StringSpace, StringSpaceShortcutDamage,
    testing::Values(
        ShortcutDamage{"EmptySpaceHeaderShort", false,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin, kSpaceBytes - 2);
                       }},
        ShortcutDamage{"EmptySpaceHeaderLong", false,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin, kSpaceBytes + 2);
                       }},
        ShortcutDamage{
            "EmptySpaceHeaderZero", false,
            [](std::vector<std::uint8_t>& b, StringDescriptor&) { SetWordAt(b, kSpaceBegin, 0); }},
        ShortcutDamage{"EmptySpaceHeaderInUse", false,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin, kSpaceBytes | 1);
                       }},
        ShortcutDamage{"OneFreeHeaderOverAStringInUse", true,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin, kSpaceBytes);
                       }},
        ShortcutDamage{"FirstBlockPastTheEnd", true,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin, (kSpaceBytes + 2) | 1);
                       }},
        ShortcutDamage{"FirstBlockTooSmallForItsOwner", true,
                       [](std::vector<std::uint8_t>&, StringDescriptor& s) { s.length = 9; }},
        ShortcutDamage{
            "FirstBlockFlagCleared", true,
            [](std::vector<std::uint8_t>& b, StringDescriptor&) { b[kSpaceBegin] &= 0xFE; }},
        ShortcutDamage{
            "FirstBlockSizeZero", true,
            [](std::vector<std::uint8_t>& b, StringDescriptor&) { SetWordAt(b, kSpaceBegin, 1); }},
        ShortcutDamage{"FirstBlockReferenceOutOfRange", true,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin + 2, 5);
                       }},
        ShortcutDamage{"FreeBlockAfterItShort", true,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin + kFirstBlock, kSpaceBytes - kFirstBlock - 2);
                       }},
        ShortcutDamage{"FreeBlockAfterItLong", true,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin + kFirstBlock, kSpaceBytes - kFirstBlock + 2);
                       }},
        ShortcutDamage{"FreeBlockAfterItInUse", true,
                       [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                         SetWordAt(b, kSpaceBegin + kFirstBlock, (kSpaceBytes - kFirstBlock) | 1);
                       }}),
    [](const testing::TestParamInfo<ShortcutDamage>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace valscope
