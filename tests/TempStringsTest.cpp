/*
 * Covers the temporaries of string expressions and the assignment that turns a string into a
 * variable's own. Create copies a text into the string space under a descriptor held by temps,
 * which is known as a temporary by its address until Release, ReleaseFromLevel or Assign gives it
 * back. The number of temporaries and the room for text run out separately, with different errors,
 * so the tests watch both InUse and FreeBytes. The larger cases fill the space until a copy forces
 * compaction while its own source is in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/arith/TempStrings.h"
#include "tests/arith/ArithTestSupport.h"

namespace valscope {
namespace {

using arith_test::CodeRaisedBy;
using arith_test::DataArea;
using arith_test::TextOf;

class TempStringsTest : public testing::Test {
 protected:
  // The descriptor belongs to temps and the text is copied, so the argument may be a temporary
  // std::string that is gone after the call.
  const StringDescriptor* Make(const std::string& text) {
    return area.temps.Create(reinterpret_cast<const std::uint8_t*>(text.data()),
                             static_cast<std::uint16_t>(text.size()));
  }

  DataArea area;
};

TEST_F(TempStringsTest, CreateCopiesTheText) {
  std::string source = "FF";
  const StringDescriptor* s = Make(source);
  source[0] = 'X';
  EXPECT_EQ(TextOf(*s), "FF");
  EXPECT_TRUE(area.space.Contains(s->text));
  EXPECT_TRUE(area.temps.IsTemporary(s));
  EXPECT_EQ(area.temps.InUse(), 1);
}

TEST_F(TempStringsTest, EmptyTemporaryNeedsNoRoomAndIsReleased) {
  const std::uint32_t freeBefore = area.space.FreeBytes();
  // Takes up a temporary but no bytes of the space, so a null source is accepted for length 0.
  const StringDescriptor* s = area.temps.Create(nullptr, 0);
  EXPECT_EQ(s->length, 0);
  EXPECT_TRUE(area.temps.IsTemporary(s));
  EXPECT_EQ(area.space.FreeBytes(), freeBefore);
  area.temps.Release(s);
  EXPECT_EQ(area.temps.InUse(), 0);
}

TEST_F(TempStringsTest, TwentyFirstTemporaryRaisesStringFormulaTooComplex) {
  std::vector<const StringDescriptor*> made;
  made.reserve(TEMP_STRING_LIMIT);
  for (int i = 0; i < TEMP_STRING_LIMIT; ++i) made.push_back(Make(std::to_string(i)));
  EXPECT_EQ(area.temps.InUse(), TEMP_STRING_LIMIT);
  const std::uint32_t freeBefore = area.space.FreeBytes();
  // The limit must be noticed without leaving text behind: the free room is compared with its
  // value before the call.
  EXPECT_EQ(CodeRaisedBy([&] { Make("one too many"); }), ERR_STRING_FORMULA_TOO_COMPLEX);
  EXPECT_EQ(area.space.FreeBytes(), freeBefore);

  // A released slot can be used again.
  area.temps.Release(made[7]);
  EXPECT_EQ(TextOf(*Make("again")), "again");
  for (int i = 0; i < TEMP_STRING_LIMIT; ++i) {
    // Number 7 was released and its descriptor may now hold "again", so it is left out.
    if (i != 7) {
      EXPECT_EQ(TextOf(*made[i]), std::to_string(i));
    }
  }
}

TEST_F(TempStringsTest, ExhaustedSpaceRaisesOutOfStringSpace) {
  const std::string big(25000, 'x');
  Make(big);
  Make(big);
  // Three blocks of 25004 bytes are 75012, more than a 64 KB area can hold. The failed Create must
  // not keep a temporary in use, hence the count of 2.
  EXPECT_EQ(CodeRaisedBy([&] { Make(big); }), ERR_OUT_OF_STRING_SPACE);
  EXPECT_EQ(area.temps.InUse(), 2);
}

TEST_F(TempStringsTest, ReleaseLeavesOtherStringsAlone) {
  const StringDescriptor* temp = Make("temporary");
  static const std::uint8_t constantText[] = "constant";
  const StringDescriptor constant{8, constantText};
  // Equal in content but at another address, so it is not a temporary. Release ignores it, where
  // StringSpace::Free would raise an error for such a copy.
  const StringDescriptor copy = *temp;
  const std::uint32_t freeBefore = area.space.FreeBytes();

  area.temps.Release(&constant);
  area.temps.Release(&copy);
  EXPECT_FALSE(area.temps.IsTemporary(&constant));
  EXPECT_FALSE(area.temps.IsTemporary(&copy));
  EXPECT_EQ(area.temps.InUse(), 1);
  EXPECT_EQ(area.space.FreeBytes(), freeBefore);
  EXPECT_EQ(TextOf(constant), "constant");

  area.temps.Release(temp);
  EXPECT_FALSE(area.temps.IsTemporary(temp));
  EXPECT_GT(area.space.FreeBytes(), freeBefore);
  // Releasing it again does nothing.
  area.temps.Release(temp);
  EXPECT_EQ(area.temps.InUse(), 0);
}

TEST_F(TempStringsTest, ReleaseFromLevelFreesThatLevelAndAbove) {
  const std::uint32_t freeAtStart = area.space.FreeBytes();
  area.temps.SetLevel(0);
  const StringDescriptor* outer = Make("outer");
  area.temps.SetLevel(1);
  const StringDescriptor* middle = Make("middle");
  area.temps.SetLevel(2);
  const StringDescriptor* inner = Make("inner");
  area.temps.SetLevel(1);
  EXPECT_EQ(area.temps.Level(), 1);

  // The current level is 1 here, while inner was made at level 2, so its release shows that the
  // argument is a lower bound and not an exact match.
  area.temps.ReleaseFromLevel(1);
  EXPECT_TRUE(area.temps.IsTemporary(outer));
  EXPECT_FALSE(area.temps.IsTemporary(middle));
  EXPECT_FALSE(area.temps.IsTemporary(inner));
  EXPECT_EQ(TextOf(*outer), "outer");

  area.temps.ReleaseFromLevel(0);
  EXPECT_EQ(area.temps.InUse(), 0);
  EXPECT_EQ(area.space.FreeBytes(), freeAtStart);
}

TEST_F(TempStringsTest, CompactionAfterReleasesKeepsSurvivingText) {
  // Holes of 15004 bytes that are not adjacent, and a 20000-byte string after
  // them: a copy of that string only fits once the space is compacted, which
  // moves the very text being copied.
  const StringDescriptor* hole1 = Make(std::string(15000, 'h'));
  const StringDescriptor* keep1 = Make("keep one");
  const StringDescriptor* hole2 = Make(std::string(15000, 'h'));
  const StringDescriptor* keep2 = Make("keep two");
  std::string pattern(20000, ' ');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('A' + i % 26);
  const StringDescriptor* source = Make(pattern);
  // Uses up the rest of the space. Once the holes are released, the free room is 2 * 15004 = 30008
  // bytes in two parts, while the copy needs 20004 in one.
  Make(std::string(area.space.FreeBytes() - 4, 'z'));
  ASSERT_EQ(area.space.FreeBytes(), 0u);
  area.temps.Release(hole1);
  area.temps.Release(hole2);
  const std::uint8_t* sourceText = source->text;

  const StringDescriptor* copy = area.temps.Create(source->text, source->length);
  // The descriptor stays where it is and only its text pointer changes. A lower address proves
  // that the compaction took place and that the copy was made under the harder condition.
  EXPECT_LT(source->text, sourceText);
  EXPECT_EQ(TextOf(*source), pattern);
  EXPECT_EQ(TextOf(*copy), pattern);
  EXPECT_EQ(TextOf(*keep1), "keep one");
  EXPECT_EQ(TextOf(*keep2), "keep two");
}

// The string assignment: the variable's own copy, the temporary released,
// the old text given back, any other source left alone.
TEST_F(TempStringsTest, AssignGivesTheVariableItsOwnCopy) {
  StringDescriptor variable;
  const std::uint32_t freeBefore = area.space.FreeBytes();
  const StringDescriptor* temp = Make("FF");
  area.temps.Assign(variable, temp);
  EXPECT_EQ(TextOf(variable), "FF");
  EXPECT_TRUE(area.space.Contains(variable.text));
  EXPECT_EQ(area.temps.InUse(), 0) << "the temporary source is released";

  static const std::uint8_t constantText[] = "constant";
  const StringDescriptor constant{8, constantText};
  area.temps.Assign(variable, &constant);
  EXPECT_EQ(TextOf(variable), "constant");
  EXPECT_TRUE(area.space.Contains(variable.text));
  EXPECT_EQ(TextOf(constant), "constant");

  // Source and target are the same descriptor, so giving back the old text must not lose what is
  // about to be copied.
  area.temps.Assign(variable, &variable);
  EXPECT_EQ(TextOf(variable), "constant") << "a string assigned to itself keeps its text";

  const StringDescriptor empty;
  area.temps.Assign(variable, &empty);
  EXPECT_EQ(variable.length, 0);
  EXPECT_EQ(area.space.FreeBytes(), freeBefore) << "every old text was given back";
}

TEST_F(TempStringsTest, AssignWithoutRoomRaisesOutOfStringSpace) {
  // The copy needs room beside its source: the first fits, the second not.
  const std::string big(25000, 'x');
  StringDescriptor first, second;
  area.temps.Assign(first, Make(big));
  const StringDescriptor* source = Make(big);
  // first holds 25004 bytes and source another 25004, as the temporary behind first was released
  // by its assignment. A third block of that size does not fit, and source cannot be given up
  // before it is copied.
  EXPECT_EQ(CodeRaisedBy([&] { area.temps.Assign(second, source); }), ERR_OUT_OF_STRING_SPACE);
  EXPECT_EQ(TextOf(first), big);
}

// A source that is part of the variable's own text, whose room the
// assignment gives back before it copies: the copy is still of the text.
TEST_F(TempStringsTest, AssignFromPartOfTheVariablesOwnText) {
  struct Part {
    std::uint16_t skip;
    std::uint16_t length;
    const char* expected;
  };
  const std::vector<Part> parts = {
      {0, 8, "constant"}, {0, 3, "con"}, {2, 4, "nsta"}, {7, 1, "t"}, {3, 0, ""},
  };
  static const std::uint8_t constantText[] = "constant";
  const StringDescriptor constant{8, constantText};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.expected);
    StringDescriptor variable;
    area.temps.Assign(variable, &constant);
    // A filler right after the variable, so that its freed room is not
    // joined with the rest of the space and is taken again.
    StringDescriptor filler;
    area.temps.Assign(filler, &constant);
    // Not an owner, just a view into the variable's text. For {2, 4} the source is bytes 2 to 5
    // and the freed room is taken again from byte 0, so source and target overlap in bytes 2 and
    // 3.
    const StringDescriptor part{p.length, variable.text + p.skip};
    area.temps.Assign(variable, &part);
    EXPECT_EQ(TextOf(variable), p.expected);
    EXPECT_EQ(TextOf(filler), "constant");
    // The area outlives the round but these descriptors do not, so their blocks have to go before
    // the owners they refer to disappear.
    area.space.Free(variable);
    area.space.Free(filler);
  }
}

// The assignment of a temporary that making room for the copy moves.
TEST_F(TempStringsTest, AssignCopiesATemporaryThatCompactionMoves) {
  const StringDescriptor* hole1 = Make(std::string(12000, 'h'));
  const StringDescriptor* keep = Make("keep");
  const StringDescriptor* hole2 = Make(std::string(12000, 'h'));
  std::string pattern(20000, ' ');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>('a' + i % 26);
  const StringDescriptor* source = Make(pattern);
  Make(std::string(area.space.FreeBytes() - 4, 'z'));
  // The released holes of 12004 bytes are each too small for the 20004 of the copy and are
  // separated by "keep"; the filler has left no other room.
  area.temps.Release(hole1);
  area.temps.Release(hole2);

  StringDescriptor variable;
  area.temps.Assign(variable, source);
  EXPECT_EQ(TextOf(variable), pattern);
  EXPECT_FALSE(area.temps.IsTemporary(source)) << "the temporary source is released";
  EXPECT_EQ(TextOf(*keep), "keep");
  // Of the five temporaries made, "keep" and the filler remain.
  EXPECT_EQ(area.temps.InUse(), 2);
}

}  // namespace
}  // namespace valscope
