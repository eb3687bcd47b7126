// String constants kept in whole aligned 16-byte words: the layout (the
// text, then zero bytes to the end of its last word, on a 16-byte
// boundary), the control test of constants whose bytes the compiler knows
// against the plain byte test, and such constants written by the console
// against their characters one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ByteSearch.h"
#include "base/PaddedRun.h"
#include "base/PaddedText.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

template <PaddedText Text>
constexpr StringDescriptor kConstant{static_cast<std::uint16_t>(Text.kLength), Text.bytes};

template <std::size_t N>
void ExpectLayout(const PaddedText<N>& text, std::string_view literal) {
  SCOPED_TRACE(std::string(literal));
  EXPECT_EQ(text.kLength, literal.size());
  EXPECT_EQ(text.kSize % kPaddedRunMax, 0u);
  EXPECT_GE(text.kSize, kPaddedRunMax);
  EXPECT_GT(text.kSize, text.kLength);
  EXPECT_LE(text.kSize, text.kLength + kPaddedRunMax);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text.bytes) % kPaddedRunMax, 0u);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(text.bytes), text.kLength), literal);
  for (std::size_t i = text.kLength; i < text.kSize; ++i) EXPECT_EQ(text.bytes[i], 0) << i;
}

TEST(PaddedText, IsTheTextThenZerosToAWholeAlignedWord) {
  static constexpr PaddedText kEmpty("");
  static constexpr PaddedText kOne("a");
  static constexpr PaddedText kFifteen("abcdefghijklmno");
  static constexpr PaddedText kSixteen("abcdefghijklmnop");
  static constexpr PaddedText kSeventeen("abcdefghijklmnopq");
  static constexpr PaddedText kLong("       Input value using <&H> prefix and <&> suffix if HEX");
  ExpectLayout(kEmpty, "");
  ExpectLayout(kOne, "a");
  ExpectLayout(kFifteen, "abcdefghijklmno");
  ExpectLayout(kSixteen, "abcdefghijklmnop");
  ExpectLayout(kSeventeen, "abcdefghijklmnopq");
  ExpectLayout(kLong, "       Input value using <&H> prefix and <&> suffix if HEX");
}

// Constants whose bytes the compiler sees, where it works the control test
// out: the same answer as the byte test, for control characters first,
// last, just past the length and absent.
const StringDescriptor* const kConstants[] = {
    &kConstant<"">,
    &kConstant<"    ">,
    &kConstant<"K :">,
    &kConstant<"\tab">,
    &kConstant<"ab\r">,
    &kConstant<"abc\ndef">,
    &kConstant<"\x1F~">,
    &kConstant<"\x7F\x80\xFF ">,
    &kConstant<"abcdefghijklmno\x01">,
    &kConstant<"Value ">,
    &kConstant<"abcdefghijklmnop">,
};

TEST(PaddedText, ControlTestOfConstantsIsTheByteTest) {
  for (const StringDescriptor* constant : kConstants) {
    for (std::size_t n = 0; n <= constant->length && n <= kPaddedRunMax; ++n) {
      EXPECT_EQ(PaddedRunHasControl(LoadPaddedRun(constant->text), n),
                HasControlCharacter(constant->text, n))
          << "length " << n << " of " << constant->length;
    }
  }
  // The same with the constants in sight of the compiler at each call.
  EXPECT_FALSE(PaddedRunHasControl(LoadPaddedRun(kConstant<"    ">.text), 4));
  EXPECT_TRUE(PaddedRunHasControl(LoadPaddedRun(kConstant<"ab\r">.text), 3));
  EXPECT_FALSE(PaddedRunHasControl(LoadPaddedRun(kConstant<"ab\r">.text), 2));
  EXPECT_TRUE(PaddedRunHasControl(LoadPaddedRun(kConstant<"abcdefghijklmno\x01">.text), 16));
  EXPECT_FALSE(PaddedRunHasControl(LoadPaddedRun(kConstant<"abcdefghijklmno\x01">.text), 15));
}

// Written by the console on redirected output: the bytes and the column of
// the constant's characters one by one.
TEST(PaddedText, ConsoleWritesAConstantAsItsCharactersOneByOne) {
  for (const StringDescriptor* constant : kConstants) {
    VirtualPlatform constantVp, charVp;
    constantVp.RedirectBoth();
    charVp.RedirectBoth();
    StartedRuntime run(constantVp), chars(charVp);
    run->console.WriteString(*constant);
    for (std::uint16_t i = 0; i < constant->length; ++i)
      chars->console.WriteChar(constant->text[i]);
    const std::string text(reinterpret_cast<const char*>(constant->text), constant->length);
    EXPECT_EQ(constantVp.Output(), charVp.Output()) << text;
    EXPECT_EQ(run->console.State().stdoutColumn, chars->console.State().stdoutColumn) << text;
  }
}

}  // namespace
}  // namespace valscope::test
