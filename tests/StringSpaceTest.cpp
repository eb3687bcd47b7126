/*
 * Drives the string space through setup, allocation, release, compaction and deliberate damage, on
 * a 64 KB array whose bytes the tests also read and overwrite directly. A block is a 2-byte size,
 * whose low bit means in use, a 2-byte reference to the owner, and the text padded to an even
 * length. Put allocates and then writes the text. Making room may move texts and update their
 * owners' descriptors, so a text is read back through its descriptor, and a pointer saved earlier
 * serves only to see whether it moved.
 */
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
using arith_test::TextOf;
using arith_test::ThrowingSink;

class StringSpaceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(space.Setup(kSpaceBegin, STRING_SPACE_END)); }

  // Allocates room for the text and fills it in, as a string's creator does.
  void Put(StringDescriptor& s, const std::string& text) {
    // A failed ASSERT leaves only Put, not the test that called it, which then goes on with an
    // unfilled string. The cast needs a text of at most 65535 bytes.
    ASSERT_TRUE(space.Allocate(s, static_cast<std::uint16_t>(text.size())));
    ASSERT_EQ(s.length, text.size());
    std::memcpy(const_cast<std::uint8_t*>(s.text), text.data(), text.size());
  }

  // Must stay above space, which is built from bytes.data() and errors: members are initialised in
  // the order of their declaration. With 65536 bytes, any 16-bit offset lies inside the array.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536);
  ThrowingSink errors;
  StringSpace space{bytes.data(), errors};
};

TEST_F(StringSpaceTest, SetupMakesOneFreeBlockOverTheBounds) {
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
  EXPECT_TRUE(space.Contains(bytes.data() + kSpaceBegin));
  EXPECT_TRUE(space.Contains(bytes.data() + STRING_SPACE_END - 1));
  EXPECT_FALSE(space.Contains(bytes.data() + kSpaceBegin - 1));
  EXPECT_FALSE(space.Contains(bytes.data() + STRING_SPACE_END));
}

TEST(StringSpace, SetupRefusesAnAreaTooSmallForAnyString) {
  struct Bounds {
    std::uint16_t begin;
    std::uint16_t end;
    bool fits;
  };
  // The shortest string needs 4 bytes plus its one character, rounded up to 6. So 100 to 105 is a
  // byte short and 100 to 106 fits, while 101 to 107 also spans 6 bytes but starts at an odd
  // offset and is refused.
  const std::vector<Bounds> cases = {
      {100, 100, false}, {100, 50, false}, {100, 105, false},
      {101, 107, false}, {100, 106, true}, {0, 65535, true},
  };
  std::vector<std::uint8_t> bytes(65536);
  ThrowingSink errors;
  for (const Bounds& b : cases) {
    StringSpace space(bytes.data(), errors);
    EXPECT_EQ(space.Setup(b.begin, b.end), b.fits) << b.begin << ".." << b.end;
    StringDescriptor s;
    // After a refused Setup, Allocate must report the failure by its result, without raising an
    // error.
    EXPECT_EQ(space.Allocate(s, 1), b.fits) << b.begin << ".." << b.end;
  }
}

TEST_F(StringSpaceTest, EmptyStringTakesNoRoom) {
  StringDescriptor filler;
  // The text and its 4 bytes of header and reference fill the space exactly, so the empty string
  // below can succeed only if it takes no block.
  Put(filler, std::string(kSpaceBytes - 4, 'x'));
  EXPECT_EQ(space.FreeBytes(), 0u);

  StringDescriptor empty;
  ASSERT_TRUE(space.Allocate(empty, 0));
  EXPECT_EQ(empty.length, 0);
  EXPECT_FALSE(space.Contains(empty.text));
  space.Free(empty);
  EXPECT_EQ(space.FreeBytes(), 0u);
}

TEST_F(StringSpaceTest, FailsOnlyWhenTheTotalFreeRoomIsTooSmall) {
  StringDescriptor a;
  StringDescriptor b;
  Put(a, std::string(30000, 'a'));
  Put(b, std::string(30000, 'b'));
  StringDescriptor c;
  // Two blocks of 30004 bytes leave less than the 1004 that this one needs. The refusal is a plain
  // false and must not harm the texts already there.
  EXPECT_FALSE(space.Allocate(c, 1000));
  EXPECT_EQ(TextOf(a), std::string(30000, 'a'));
  EXPECT_EQ(TextOf(b), std::string(30000, 'b'));

  space.Free(a);
  EXPECT_TRUE(space.Allocate(c, 1000));
}

TEST_F(StringSpaceTest, AdjacentFreeBlocksAreMergedWithoutMovingOthers) {
  StringDescriptor first, second, third, last;
  Put(first, std::string(15000, '1'));
  Put(second, std::string(15000, '2'));
  Put(third, std::string(15000, '3'));
  Put(last, std::string(15000, '4'));
  const std::uint8_t* firstText = first.text;
  const std::uint8_t* lastText = last.text;
  // The two blocks of 15004 bytes join to 30008, enough for the 25004 needed below, so nothing has
  // to move. Apart, neither would do, and the rest at the end is too small as well.
  space.Free(second);
  space.Free(third);

  StringDescriptor wide;
  Put(wide, std::string(25000, 'w'));
  EXPECT_EQ(first.text, firstText);
  EXPECT_EQ(last.text, lastText);
  EXPECT_GT(wide.text, first.text);
  EXPECT_LT(wide.text, last.text);
  EXPECT_EQ(TextOf(first), std::string(15000, '1'));
  EXPECT_EQ(TextOf(last), std::string(15000, '4'));
}

TEST_F(StringSpaceTest, CompactionSlidesStringsDownAndKeepsTheirText) {
  StringDescriptor a, b, c, d;
  Put(a, std::string(14000, 'a'));
  Put(b, std::string(16000, 'b'));
  Put(c, "short text");
  Put(d, std::string(16000, 'd'));
  const std::uint8_t* aText = a.text;
  const std::uint8_t* dText = d.text;
  space.Free(b);
  space.Free(a);

  // Neither hole (the one left by a and b, the rest at the end) is big
  // enough, and they are not adjacent; together they are.
  StringDescriptor big;
  Put(big, std::string(40000, 'B'));
  // c is now the first block, so its text starts where that of a did. d has moved down by the
  // 14004 + 16004 bytes that a and b gave back.
  EXPECT_EQ(c.text, aText);
  EXPECT_LT(d.text, dText);
  EXPECT_EQ(TextOf(c), "short text");
  EXPECT_EQ(TextOf(d), std::string(16000, 'd'));
  EXPECT_EQ(TextOf(big), std::string(40000, 'B'));
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes - (4 + 10) - (4 + 16000) - (4 + 40000));
}

TEST_F(StringSpaceTest, FreeOfAForeignStringOnlyEmptiesIt) {
  static const std::uint8_t constant[] = "constant";
  StringDescriptor foreign{8, constant};
  const std::uint32_t before = space.FreeBytes();
  // The text lies outside the space, so there is no block to give back and only the descriptor
  // changes.
  space.Free(foreign);
  EXPECT_EQ(foreign.length, 0);
  EXPECT_EQ(space.FreeBytes(), before);
}

// Damage to the blocks, found by the next walk over them.
struct Damage {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&, StringDescriptor&)> apply;
};

void PrintTo(const Damage& c, std::ostream* out) {
  *out << c.name;
}

class StringSpaceDamage : public StringSpaceTest, public testing::WithParamInterface<Damage> {};

TEST_P(StringSpaceDamage, RaisesInternalStringSpaceError) {
  StringDescriptor owned;
  Put(owned, "some text");
  // A string made and freed again leaves its reference free.
  StringDescriptor gone;
  Put(gone, "gone");
  space.Free(gone);
  // The damage is done once and the four calls below must all find it, so a call that raises the
  // error must not have altered the blocks in a way that hides it.
  GetParam().apply(bytes, owned);
  EXPECT_EQ(CodeRaisedBy([&] { space.FreeBytes(); }), ERR_INTERNAL_STRING_SPACE);
  StringDescriptor other;
  EXPECT_EQ(CodeRaisedBy([&] { space.Allocate(other, 5); }), ERR_INTERNAL_STRING_SPACE);
  EXPECT_EQ(CodeRaisedBy([&] { space.AllocateCopy(other, bytes.data(), 5); }),
            ERR_INTERNAL_STRING_SPACE);
  EXPECT_EQ(CodeRaisedBy([&] { space.Free(owned); }), ERR_INTERNAL_STRING_SPACE);
}

// "some text" has 9 characters, so its block is 14 bytes with room for 10, and a length of 11 is
// one too many. The cases change either the block or its owner's descriptor, because the two are
// checked against each other.
INSTANTIATE_TEST_SUITE_P(
    StringSpace, StringSpaceDamage,
    testing::Values(
        Damage{"HeaderRunsPastTheEnd",
               [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                 // 0xFFFF reads as in use with a size of 65534 bytes, which leads past the end.
                 b[kSpaceBegin] = 0xFF;
                 b[kSpaceBegin + 1] = 0xFF;
               }},
        Damage{"ZeroSizeHeader",
               [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                 // With a size of 0 a walk would stay at this block for good.
                 b[kSpaceBegin] = 0;
                 b[kSpaceBegin + 1] = 0;
               }},
        Damage{"FreeBlockHeaderOverwritten",
               [](std::vector<std::uint8_t>& b, StringDescriptor&) {
                 // The free block after the 14-byte string.
                 b[kSpaceBegin + 14] = 0x02;
                 // The word becomes 0xF002: even, so the block still reads as free, but its 61442
                 // bytes are more than the whole space.
                 b[kSpaceBegin + 15] = 0xF0;
               }},
        Damage{"UsedFlagCleared",
               [](std::vector<std::uint8_t>& b, StringDescriptor&) { b[kSpaceBegin] &= 0xFE; }},
        Damage{"UnknownOwnerReference",
               [](std::vector<std::uint8_t>& b, StringDescriptor&) { b[kSpaceBegin + 2] = 0x77; }},
        Damage{"FreedOwnerReference",
               [](std::vector<std::uint8_t>& b, StringDescriptor&) { b[kSpaceBegin + 2] = 0x01; }},
        Damage{"OwnerTextMoved",
               [](std::vector<std::uint8_t>&, StringDescriptor& s) { s.text += 2; }},
        Damage{"OwnerLengthBeyondItsRoom",
               [](std::vector<std::uint8_t>&, StringDescriptor& s) { s.length = 11; }}),
    [](const testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

TEST_F(StringSpaceTest, FreeOfAStaleCopyRaisesInternalStringSpaceError) {
  StringDescriptor owned;
  Put(owned, "owned");
  StringDescriptor copy = owned;
  // The copy has the same text and length, but the block's reference leads to the descriptor it
  // was allocated for. The refusal must leave the block alone, since the real owner is freed right
  // after.
  EXPECT_EQ(CodeRaisedBy([&] { space.Free(copy); }), ERR_INTERNAL_STRING_SPACE);
  space.Free(owned);
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes);
}

// Freed blocks join their free neighbours at once, in whatever order they are
// freed: three strings between two fences leave one free block, which a
// string of their joint size then takes without moving the fences.
TEST_F(StringSpaceTest, FreedBlocksJoinTheirFreeNeighboursInAnyOrder) {
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0},
  };
  const std::vector<std::string> texts = {std::string(100, 'a'), std::string(51, 'b'),
                                          std::string(300, 'c')};
  // The 51 characters are padded to 52, so the sum is 104 + 56 + 304 = 464.
  const std::uint32_t joint = (4 + 100) + (4 + 52) + (4 + 300);
  for (const std::vector<int>& order : orders) {
    SCOPED_TRACE(testing::PrintToString(order));
    // Setup starts again from one free block, so the strings of the round before need not be
    // freed.
    ASSERT_TRUE(space.Setup(kSpaceBegin, STRING_SPACE_END));
    StringDescriptor front, back;
    Put(front, "front fence");
    std::vector<StringDescriptor> middle(3);
    for (int i = 0; i < 3; ++i) Put(middle[i], texts[i]);
    Put(back, "back fence");
    const std::uint8_t* backText = back.text;
    for (const int i : order) space.Free(middle[i]);

    // The front text has 11 characters and takes 12 bytes with its padding, so 12 past its start
    // is the header of the first middle block.
    const std::uint32_t at = static_cast<std::uint32_t>(front.text - bytes.data()) + 12;
    // The size is stored low byte first. Equality with the even sum also shows that the in-use bit
    // is clear.
    EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8), joint) << "one free block, not in use";
    StringDescriptor wide;
    Put(wide, std::string(joint - 4, 'w'));
    EXPECT_EQ(wide.text, bytes.data() + at + 4);
    EXPECT_EQ(back.text, backText);
    EXPECT_EQ(TextOf(front), "front fence");
    EXPECT_EQ(TextOf(back), "back fence");
  }
}

// A copy whose source is the text of another string in the space, or part of
// it: when making room compacts the space, the copy is still of the text.
// Each case leaves two holes that are each too small for the copy and not
// adjacent, so only compaction makes room.
TEST_F(StringSpaceTest, CopyFollowsASourceThatCompactionMoves) {
  struct Source {
    const char* name;
    bool moves;  // the source lies in a string that compaction moves
    std::uint16_t skip;
    std::uint16_t length;
  };
  const std::vector<Source> cases = {
      {"StillString", false, 0, 500},      {"MovedWhole", true, 0, 12000},
      {"MovedMiddle", true, 1, 10001},     {"MovedTail", true, 11990, 10},
      {"MovedLastBytes", true, 11988, 12},
  };
  std::string pattern(12000, ' ');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('A' + i % 26);
  for (const Source& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(space.Setup(kSpaceBegin, STRING_SPACE_END));
    // Blocks of the copy's size less 2 bytes: twice that is enough room.
    const std::string hole((4 + c.length + 1) / 2 * 2 - 6, 'h');
    StringDescriptor still, hole1, keep, hole2, moved, filler;
    Put(still, pattern.substr(0, 500));
    Put(hole1, hole);
    Put(keep, "keep");
    Put(hole2, hole);
    Put(moved, pattern);
    // Takes the room left at the end, less the 4 bytes of its own block, so the two holes made
    // next are the only free room.
    Put(filler, std::string(space.FreeBytes() - 4, 'z'));
    // For a copy of 500 characters, a block of 504 bytes, each hole is 502 bytes: too small alone
    // and kept apart by "keep", but 1004 together.
    space.Free(hole1);
    space.Free(hole2);
    const std::uint8_t* source = (c.moves ? moved : still).text + c.skip;
    const std::uint8_t* movedText = moved.text;

    StringDescriptor copy;
    // The source is a bare pointer into the space. Compaction inside the call can move the text
    // away from it, so the call has to follow the move before it copies.
    ASSERT_TRUE(space.AllocateCopy(copy, source, c.length));
    EXPECT_LT(moved.text, movedText) << "the space was compacted";
    EXPECT_EQ(TextOf(copy), pattern.substr(c.skip, c.length));
    EXPECT_EQ(TextOf(moved), pattern);
    EXPECT_EQ(TextOf(still), pattern.substr(0, 500));
    EXPECT_EQ(TextOf(keep), "keep");
  }
}

TEST_F(StringSpaceTest, CopyOfTextFromOutsideOrInsideWithoutCompacting) {
  static const std::uint8_t constant[] = "constant";
  StringDescriptor outside, inside, empty;
  ASSERT_TRUE(space.AllocateCopy(outside, constant, 8));
  ASSERT_TRUE(space.AllocateCopy(inside, outside.text + 2, 4));
  ASSERT_TRUE(space.AllocateCopy(empty, nullptr, 0));
  EXPECT_EQ(TextOf(outside), "constant");
  EXPECT_EQ(TextOf(inside), "nsta");
  EXPECT_EQ(empty.length, 0);
  EXPECT_FALSE(space.Contains(empty.text));
  // 8 characters take 12 bytes and 4 take 8. The empty copy takes none, and its null source is
  // allowed.
  EXPECT_EQ(space.FreeBytes(), kSpaceBytes - 12 - 8);
}

// Short copies take fixed-size moves: every length up to past the longest of
// them copies exactly its text and nothing past its room, where the next
// string's block starts.
TEST_F(StringSpaceTest, CopyOfEachShortLengthStaysInItsRoom) {
  // The furthest read starts at the second letter and is 40 long, so it needs 41 of these 48.
  std::string pattern(48, ' ');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('a' + i % 26);
  const auto* source = reinterpret_cast<const std::uint8_t*>(pattern.data());
  for (std::uint16_t length = 1; length <= 40; ++length) {
    SCOPED_TRACE(length);
    ASSERT_TRUE(space.Setup(kSpaceBegin, STRING_SPACE_END));
    StringDescriptor copy, fence;
    ASSERT_TRUE(space.AllocateCopy(copy, source, length));
    Put(fence, "fence");
    space.Free(copy);
    // Copied again now that the fence stands behind the hole, so writing too far would hit the
    // fence's block. Starting one letter later keeps the bytes left from the first copy from
    // passing as the new text.
    ASSERT_TRUE(space.AllocateCopy(copy, source + 1, length));
    EXPECT_EQ(TextOf(copy), pattern.substr(1, length));
    EXPECT_EQ(TextOf(fence), "fence");
    EXPECT_EQ(space.FreeBytes(), kSpaceBytes - BlockBytes(length) - BlockBytes(5));
  }
}

}  // namespace
}  // namespace valscope
