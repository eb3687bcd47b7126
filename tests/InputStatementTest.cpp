// The input statement on redirected input and output: the prompt, the
// accepted and the rejected lines with their "Redo from start", the stores in
// field order and the release of the temporaries of failed attempts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// The descriptor of a string that outlives it.
StringDescriptor Text(const std::string& s) {
  // The descriptor borrows the characters of s and takes no copy. Its length field has 16 bits, so
  // a text must stay within 65535 bytes or the cast cuts the count.
  return StringDescriptor{static_cast<std::uint16_t>(s.size()),
                          reinterpret_cast<const std::uint8_t*>(s.data())};
}

// A field list opens with a count, low byte first, that covers the flag byte and one type byte per
// field: one Long gives 1 + 1 = 2, two Longs give 1 + 2 = 3. A list with a field added needs its
// count raised as well.
const std::vector<std::uint8_t> kOneLong = {0x02, 0x00, INPUT_NO_QUESTION, TYPE_LONG};
const std::vector<std::uint8_t> kTwoLongs = {0x03, 0x00, INPUT_NO_QUESTION, TYPE_LONG, TYPE_LONG};
// With the flag byte zero the statement writes "? " after the prompt, so the prompt "N" shows as
// "N? ".
const std::vector<std::uint8_t> kOneLongAsked = {0x02, 0x00, 0x00, TYPE_LONG};
// Keeping the line drops the line end after the entry, for a rejected line as well as the accepted
// one. That is why the expected outputs with this list have one "\r\n" fewer before the redo text.
const std::vector<std::uint8_t> kOneLongKept = {0x02, 0x00, INPUT_NO_QUESTION | INPUT_KEEP_LINE,
                                                TYPE_LONG};
const std::string kRedo = "Redo from start\r\n";

// The descriptor's length alone bounds the copy; no terminating zero is looked for.
std::string TextOf(const StringDescriptor& s) {
  return std::string(s.text, s.text + s.length);
}

// One run of the statement. The input may hold several lines, each ended by "\r", of which the
// last is the accepted one; the output is everything written, the echoed entries included; the
// values are those of the accepted line only, in field order.
struct InputCase {
  const char* name;
  std::vector<std::uint8_t> fields;
  std::string prompt;
  std::string input;
  std::string output;
  std::vector<Long> values;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const InputCase& c, std::ostream* out) {
  *out << c.name;
}

class InputStatementLines : public ::testing::TestWithParam<InputCase> {};

// Run goes through the rejected lines by itself and returns with the accepted line's values
// pending. Each Store then hands out the next value, and Close ends the statement.
TEST_P(InputStatementLines, PromptsReadsAndStores) {
  const InputCase& c = GetParam();
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = c.input;
  StartedRuntime rt(vp);
  rt->input.Run(Text(c.prompt), InputFieldList{c.fields.data()});
  ASSERT_TRUE(rt->input.Pending());
  for (Long expected : c.values) {
    // No case expects -12345, so a store that leaves the variable untouched fails the comparison.
    Long value = -12345;
    rt->input.Store(TYPE_LONG, &value);
    EXPECT_EQ(value, expected);
  }
  rt->input.Close();
  EXPECT_FALSE(rt->input.Pending());
  EXPECT_EQ(vp.Output(), c.output);
  // A number out of range is caught through the runtime's trap during the run; it must not stay
  // armed once the statement is over.
  EXPECT_FALSE(rt->trap.Armed());
}

// A line with a wrong form or a wrong number of fields is rejected with an empty line before the
// redo text. A number too large for its type goes through the trap and gives one "\r\n" more:
// "4x2" is followed by two of them, "99999999999" by three.
INSTANTIATE_TEST_SUITE_P(
    Entries, InputStatementLines,
    ::testing::Values(
        InputCase{"EmptyLineIsZero", kOneLong, "Value ", "\r", "Value \r\n", {0}},
        InputCase{
            "BlanksAroundTheField", kOneLong, "Value ", "   42   \r", "Value    42   \r\n", {42}},
        InputCase{"CommaAfterTheLastField",
                  kOneLong,
                  "Value ",
                  "42,7\r0\r",
                  "Value 42,7\r\n\r\n" + kRedo + "Value 0\r\n",
                  {0}},
        InputCase{"TextAfterTheField",
                  kOneLong,
                  "Value ",
                  "42 x\r0\r",
                  "Value 42 x\r\n\r\n" + kRedo + "Value 0\r\n",
                  {0}},
        InputCase{"LetterInsideTheNumber",
                  kOneLong,
                  "Value ",
                  "4x2\r0\r",
                  "Value 4x2\r\n\r\n" + kRedo + "Value 0\r\n",
                  {0}},
        InputCase{"CommaAlone",
                  kOneLong,
                  "Value ",
                  ",\r0\r",
                  "Value ,\r\n\r\n" + kRedo + "Value 0\r\n",
                  {0}},
        InputCase{"OutOfRangeIsTrapped",
                  kOneLong,
                  "Value ",
                  "99999999999\r0\r",
                  "Value 99999999999\r\n\r\n\r\n" + kRedo + "Value 0\r\n",
                  {0}},
        InputCase{
            "EveryRedoPromptsAgain",
            kOneLong,
            "Value ",
            "x\r99999999999\r7\r",
            "Value x\r\n\r\n" + kRedo + "Value 99999999999\r\n\r\n\r\n" + kRedo + "Value 7\r\n",
            {7}},
        InputCase{"TooFewFields",
                  kTwoLongs,
                  "Value ",
                  "5\r5,6\r",
                  "Value 5\r\n\r\n" + kRedo + "Value 5,6\r\n",
                  {5, 6}},
        InputCase{"TooManyFields",
                  kTwoLongs,
                  "Value ",
                  "5,6,7\r-5,6\r",
                  "Value 5,6,7\r\n\r\n" + kRedo + "Value -5,6\r\n",
                  {-5, 6}},
        InputCase{"EmptyPromptAsks", kOneLongAsked, "", "7\r", "? 7\r\n", {7}},
        InputCase{"QuestionAgainAfterARedo",
                  kOneLongAsked,
                  "N",
                  "x\r7\r",
                  "N? x\r\n\r\n" + kRedo + "N? 7\r\n",
                  {7}},
        InputCase{"KeepLineWritesNoLineEnd", kOneLongKept, "Value ", "7\r", "Value 7", {7}},
        InputCase{"KeepLineRedo",
                  kOneLongKept,
                  "Value ",
                  "4x2\r7\r",
                  "Value 4x2\r\n" + kRedo + "Value 7",
                  {7}},
        InputCase{"KeepLineTrapped",
                  kOneLongKept,
                  "Value ",
                  "99999999999\r7\r",
                  "Value 99999999999\r\n\r\n" + kRedo + "Value 7",
                  {7}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(InputStatementStore, EachTypeTakesItsOwnSizeInFieldOrder) {
  const std::uint8_t fields[] = {0x04,         0x00,        INPUT_NO_QUESTION,
                                 TYPE_INTEGER, TYPE_SINGLE, TYPE_DOUBLE};
  VirtualPlatform vp;
  vp.RedirectBoth();
  // The blanks after the commas are skipped, and the values 2.5 and 1E10 have exact binary forms,
  // so the checks below can compare for equality.
  vp.input = "-3, 2.5, 1E10\r";
  StartedRuntime rt(vp);
  const std::string prompt;
  rt->input.Run(Text(prompt), InputFieldList{fields});
  Integer integer = 0;
  float single = 0;
  double real = 0;
  // The type passed must be that of the field whose turn it is, and the pointer must lead to a
  // variable of that type's size.
  rt->input.Store(TYPE_INTEGER, &integer);
  rt->input.Store(TYPE_SINGLE, &single);
  rt->input.Store(TYPE_DOUBLE, &real);
  rt->input.Close();
  EXPECT_EQ(integer, -3);
  EXPECT_EQ(single, 2.5f);
  EXPECT_EQ(real, 1e10);
}

TEST(InputStatementTemporaries, FailedAttemptsAndThePromptAreReleased) {
  const std::uint8_t fields[] = {0x03, 0x00, INPUT_NO_QUESTION, TYPE_STRING, TYPE_LONG};
  VirtualPlatform vp;
  vp.RedirectBoth();
  // Both failing lines have a good string field before the bad number, so each attempt has already
  // made a temporary for "abc" when it is given up. The first fails on its form, the second on its
  // range.
  vp.input = "abc,x\rabc,99999999999\rdef,5\r";
  StartedRuntime rt(vp);
  const std::string promptText = "Value ";
  // The prompt is itself a temporary here, 6 being the length of "Value ". It has to last through
  // both redos, since each writes it again.
  const StringDescriptor* prompt = rt->temps.Create(Text(promptText).text, 6);
  rt->input.Run(*prompt, InputFieldList{fields});

  // The output is complete before any store, as Run already writes the line end of the accepted
  // entry.
  EXPECT_EQ(vp.Output(), "Value abc,x\r\n\r\n" + kRedo + "Value abc,99999999999\r\n\r\n\r\n" +
                             kRedo + "Value def,5\r\n");
  EXPECT_FALSE(rt->temps.IsTemporary(prompt)) << "the prompt is released after the line";
  EXPECT_EQ(rt->temps.InUse(), 1) << "only the string of the accepted line remains";

  StringDescriptor text;
  Long value = 0;
  rt->input.Store(TYPE_STRING, &text);
  rt->input.Store(TYPE_LONG, &value);
  rt->input.Close();
  EXPECT_EQ(TextOf(text), "def");
  EXPECT_EQ(value, 5);
}

// A string field's variable gets its own string: the field's temporary is
// released at the store, and a later statement's redo, which releases the
// temporaries of its failed attempt, leaves the variable's text alone.
// A statement stores no more values than its line gave: after a redo of a
// line with more fields, and after the close, a further store is refused.
TEST(InputStatementStore, NoValueIsStoredPastTheFieldsOfTheLine) {
  const std::uint8_t twoFields[] = {0x03, 0x00, INPUT_NO_QUESTION, TYPE_LONG, TYPE_LONG};
  const std::uint8_t oneField[] = {0x02, 0x00, INPUT_NO_QUESTION, TYPE_LONG};
  VirtualPlatform vp;
  vp.RedirectBoth();
  vp.input = "1,2\r3\r";
  StartedRuntime rt(vp);
  const std::string prompt;
  Long value = 0;
  // This run consumes "1,2" only; "3" stays in the input for the second statement.
  rt->input.Run(Text(prompt), InputFieldList{twoFields});
  rt->input.Store(TYPE_LONG, &value);
  rt->input.Store(TYPE_LONG, &value);
  EXPECT_EQ(value, 2);
  // Both values have been handed out, so a third store throws instead of reading past them.
  EXPECT_THROW(rt->input.Store(TYPE_LONG, &value), std::out_of_range);
  rt->input.Close();
  EXPECT_THROW(rt->input.Store(TYPE_LONG, &value), std::out_of_range);
  // The list keeps its two places; the line of one field holds one value.
  rt->input.Run(Text(prompt), InputFieldList{oneField});
  rt->input.Store(TYPE_LONG, &value);
  EXPECT_EQ(value, 3);
  EXPECT_THROW(rt->input.Store(TYPE_LONG, &value), std::out_of_range);
  rt->input.Close();
}

TEST(InputStatementStringStore, TheVariableKeepsItsTextThroughALaterRedo) {
  const std::uint8_t oneString[] = {0x02, 0x00, INPUT_NO_QUESTION, TYPE_STRING};
  VirtualPlatform vp;
  vp.RedirectBoth();
  // The first statement takes "abc"; the second rejects "def,x" and accepts "ghi".
  vp.input = "abc\rdef,x\rghi\r";
  StartedRuntime rt(vp);
  const std::string prompt;

  StringDescriptor kept;
  rt->input.Run(Text(prompt), InputFieldList{oneString});
  rt->input.Store(TYPE_STRING, &kept);
  rt->input.Close();
  EXPECT_EQ(rt->temps.InUse(), 0) << "the field's temporary is released at the store";
  EXPECT_TRUE(rt->strings.Contains(kept.text)) << "the text is the variable's own string";

  // "def,x" has a field too many: the redo releases what that attempt made.
  StringDescriptor later;
  rt->input.Run(Text(prompt), InputFieldList{oneString});
  rt->input.Store(TYPE_STRING, &later);
  rt->input.Close();
  EXPECT_EQ(vp.Output(), "abc\r\ndef,x\r\n\r\n" + kRedo + "ghi\r\n");
  // Checked only after the second statement, when text still shared with a released temporary
  // could have been overwritten.
  EXPECT_EQ(TextOf(kept), "abc");
  EXPECT_EQ(TextOf(later), "ghi");
}

TEST(InputStatementStringStore, StoresGiveBackTheVariablesOldTextAndNoTemporaryStaysInUse) {
  const std::uint8_t oneString[] = {0x02, 0x00, INPUT_NO_QUESTION, TYPE_STRING};
  VirtualPlatform vp;
  vp.RedirectBoth();
  // More string inputs in a row than there are temporaries.
  const int entries = TEMP_STRING_LIMIT + 5;
  // If each entry left one temporary in use, they would run out before the loop ends.
  for (int i = 0; i < entries; ++i) vp.input += "entry " + std::to_string(i) + "\r";
  StartedRuntime rt(vp);
  const std::string prompt;
  StringDescriptor variable;
  // The level is taken after the first store, because that one has no old text to give back. From
  // then on each store takes one block and frees one, so the free space has to stay level.
  std::uint32_t freeAfterFirst = 0;
  for (int i = 0; i < entries; ++i) {
    rt->input.Run(Text(prompt), InputFieldList{oneString});
    rt->input.Store(TYPE_STRING, &variable);
    rt->input.Close();
    ASSERT_EQ(TextOf(variable), "entry " + std::to_string(i));
    ASSERT_EQ(rt->temps.InUse(), 0);
    // Every entry takes a block of the same size, and the old one is free.
    if (i == 0) freeAfterFirst = rt->strings.FreeBytes();
    EXPECT_EQ(rt->strings.FreeBytes(), freeAfterFirst) << "entry " << i;
  }
}

TEST(InputStatementClose, WithoutPendingValuesEndsAPrintStatement) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  StartedRuntime rt(vp);
  // Set by hand to stand for a print statement under way; no input statement has run, so nothing
  // is pending.
  rt->print.modeFlags = 0x01;
  // Close serves both kinds of statement: with no input values pending it clears the print flags.
  rt->input.Close();
  EXPECT_EQ(rt->print.modeFlags, 0);
}

}  // namespace
}  // namespace valscope::test
