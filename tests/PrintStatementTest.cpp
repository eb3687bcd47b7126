// The print statement on redirected standard output: the bytes of its items
// and separators, the line-fitting rule, the release of printed temporaries
// and the end of the statement.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/arith/HexText.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// The descriptor of a string that outlives it.
StringDescriptor Text(const std::string& s) {
  // The descriptor points into the bytes of s and copies nothing, so s must be a named string that
  // lives until the print call returns. The length is cut to 16 bits: 65535 is the longest text it
  // can carry.
  return StringDescriptor{static_cast<std::uint16_t>(s.size()),
                          reinterpret_cast<const std::uint8_t*>(s.data())};
}

// One print item: a string unless a number is given.
struct Item {
  // Decides what follows the item: nothing for a semicolon, a move to the next print zone for a
  // comma, a line break for the end.
  Separator separator;
  std::string text;
  // When set, Print takes this value and ignores text. An empty text without a number is still a
  // string item of length 0.
  std::optional<NumericValue> number;
};

Item Str(std::string text, Separator separator) {
  return Item{separator, std::move(text), {}};
}
Item Num(NumericValue value, Separator separator) {
  return Item{separator, {}, value};
}

// Takes the type in the print code from the value itself, so code and value can't disagree, and
// gives strings the string code.
void Print(Runtime& rt, const Item& item) {
  if (item.number) {
    rt.print.PrintItem(MakePrintCode(item.number->type, item.separator), *item.number);
  } else {
    const StringDescriptor s = Text(item.text);
    rt.print.PrintItem(MakePrintCode(TYPE_STRING, item.separator), s);
  }
}

// One run on a fresh platform and runtime: all items are printed in order and expected is the
// whole output, line breaks included.
struct PrintCase {
  const char* name;
  std::uint8_t width;
  std::vector<Item> items;
  std::string expected;
};

// A failing case is named, not dumped as bytes.
void PrintTo(const PrintCase& c, std::ostream* out) {
  *out << c.name;
}

class PrintStatementBytes : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintStatementBytes, WritesExactlyTheseBytes) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  // Set before the runtime is started. The assertion below ends the case at once if the console
  // has another width, since every expected text depends on it.
  vp.mode.col = GetParam().width;  // the width is the screen's, also when redirected
  StartedRuntime rt(vp);
  ASSERT_EQ(rt->console.GetWidth(), GetParam().width);
  for (const Item& item : GetParam().items) Print(rt.rt(), item);
  EXPECT_EQ(vp.Output(), GetParam().expected);
}

// The digits in each name are its length, which is also the column reached when it is printed from
// column 0.
const std::string k20(20, 'a'), k55(55, 'a'), k56(56, 'a'), k74(74, 'a'), k75(75, 'a'),
    k80(80, 'a'), k81(81, 'a'), k50(50, 'b');

// Zones are 14 columns wide. A comma at column 20 pads 8 blanks to column 28. At 55 the next zone
// starts at 56 and ends at 70, within 80; at 56 it would run from 70 to 84, so the line breaks.
// The number 1025 takes 6 columns with its blanks: 74 + 6 fills the line, 75 + 6 does not fit. At
// column 80 an empty string still fits and only the end breaks the line; at 81 it breaks once
// itself and once for the end.
INSTANTIATE_TEST_SUITE_P(
    Items, PrintStatementBytes,
    ::testing::Values(
        PrintCase{
            "LongThenSemicolon", 80, {Num(NumericValue::OfLong(1025), SEP_SEMICOLON)}, " 1025 "},
        PrintCase{"NextItemFollowsTheBlank",
                  80,
                  {Num(NumericValue::OfLong(1025), SEP_SEMICOLON), Str("x", SEP_END)},
                  " 1025 x\r\n"},
        PrintCase{"StringEndsTheStatement", 80, {Str("abc", SEP_END)}, "abc\r\n"},
        PrintCase{"EmptyStringEndsTheStatement", 80, {Str("", SEP_END)}, "\r\n"},
        PrintCase{"EmptyStringAfterALineLeavesAnEmptyLine",
                  80,
                  {Str("abc", SEP_END), Str("", SEP_END)},
                  "abc\r\n\r\n"},
        PrintCase{"CommaAtColumn0",
                  80,
                  {Str("", SEP_COMMA), Str("x", SEP_END)},
                  std::string(14, ' ') + "x\r\n"},
        PrintCase{"CommaAtColumn20",
                  80,
                  {Str(k20, SEP_COMMA), Str("x", SEP_END)},
                  k20 + std::string(8, ' ') + "x\r\n"},
        PrintCase{"CommaAtColumn55StillFitsAZone",
                  80,
                  {Str(k55, SEP_COMMA), Str("x", SEP_END)},
                  k55 + " x\r\n"},
        PrintCase{"CommaAtColumn56StartsANewLine",
                  80,
                  {Str(k56, SEP_COMMA), Str("x", SEP_END)},
                  k56 + "\r\nx\r\n"},
        PrintCase{"NumberWithItsBlankFillsTheLine",
                  80,
                  {Str(k74, SEP_SEMICOLON), Num(NumericValue::OfLong(1025), SEP_END)},
                  k74 + " 1025 \r\n"},
        PrintCase{"BlankOfANumberCountsTowardsItsLength",
                  80,
                  {Str(k75, SEP_SEMICOLON), Num(NumericValue::OfLong(1025), SEP_END)},
                  k75 + "\r\n 1025 \r\n"},
        PrintCase{"FullLineThenEndGivesOneLineBreak",
                  80,
                  {Str(k80, SEP_SEMICOLON), Str("", SEP_END)},
                  k80 + "\r\n"},
        PrintCase{"ItemAfterAFullLineStartsANewLine",
                  80,
                  {Str(k80, SEP_SEMICOLON), Str("x", SEP_END)},
                  k80 + "\r\nx\r\n"},
        PrintCase{"EmptyStringBeyondTheWidthStartsANewLine",
                  80,
                  {Str(k81, SEP_SEMICOLON), Str("", SEP_END)},
                  k81 + "\r\n\r\n"},
        PrintCase{"ItemLongerThanTheWidthAtColumn0", 40, {Str(k50, SEP_END)}, k50 + "\r\n"},
        PrintCase{"ItemLongerThanTheWidthAfterText",
                  40,
                  {Str("ab", SEP_SEMICOLON), Str(k50, SEP_END)},
                  "ab\r\n" + k50 + "\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// The converter's conversion line, its hexadecimal text a temporary string.
void PrintConversionLine(Runtime& rt, Long value) {
  // Named strings, because the descriptors made from them point into their bytes during all the
  // calls below.
  const std::string gapText = "    ", kiloText = "K :", megaText = "M :";
  const StringDescriptor gap = Text(gapText), kilo = Text(kiloText), mega = Text(megaText);
  const PrintEntryCode number = MakePrintCode(TYPE_LONG, SEP_SEMICOLON);
  const PrintEntryCode string = MakePrintCode(TYPE_STRING, SEP_SEMICOLON);
  // For 1025 the numbers are 1025, then 1 and 1 (quotient and remainder by 1024), then 0 and 1025
  // (by 1048576), and the hexadecimal text is 401. All but the last item end in a semicolon, so
  // only the fit rule can break the line before the end.
  rt.print.PrintItem(number, value);
  rt.print.PrintItem(string, gap);
  rt.print.PrintItem(number, value / 1024);
  rt.print.PrintItem(string, kilo);
  rt.print.PrintItem(number, value % 1024);
  rt.print.PrintItem(string, gap);
  rt.print.PrintItem(number, value / 1048576);
  rt.print.PrintItem(string, mega);
  rt.print.PrintItem(number, value % 1048576);
  rt.print.PrintItem(string, gap);
  rt.print.PrintItem(MakePrintCode(TYPE_STRING, SEP_END), HexText(value, rt.temps));
}

TEST(PrintStatementFit, ConversionLineMovesTheLastItemOnANarrowLine) {
  struct Case {
    std::uint8_t width;
    std::string expected;
  };
  // Up to the last gap the line takes 39 columns: 6 + 4 + 3 + 3 + 3 + 4 + 3 + 3 + 6 + 4. At width
  // 40 one column is left, too few for the three of 401, so that item alone moves to the next
  // line.
  const std::vector<Case> cases = {
      {80, " 1025      1 K : 1      0 M : 1025     401\r\n"},
      {40, " 1025      1 K : 1      0 M : 1025     \r\n401\r\n"},
  };
  for (const Case& c : cases) {
    VirtualPlatform vp;
    vp.RedirectBoth();
    vp.mode.col = c.width;
    StartedRuntime rt(vp);
    ASSERT_EQ(rt->console.GetWidth(), c.width);
    PrintConversionLine(rt.rt(), 1025);
    EXPECT_EQ(vp.Output(), c.expected) << "width " << int{c.width};
    EXPECT_EQ(rt->temps.InUse(), 0) << "the hexadecimal text is released";
  }
}

TEST(PrintStatementTemporaries, PrintedTemporaryIsReleasedOtherStringsAreNot) {
  // The empty text matters too: a temporary of length 0 also counts as in use and must be
  // released, though it prints nothing.
  for (const std::string text : {"FF", ""}) {
    VirtualPlatform vp;
    vp.RedirectBoth();
    StartedRuntime rt(vp);
    const std::string kept = "kept";
    const StringDescriptor* keep = rt->temps.Create(Text(kept).text, 4);
    const StringDescriptor* temp =
        rt->temps.Create(Text(text).text, static_cast<std::uint16_t>(text.size()));
    ASSERT_EQ(rt->temps.InUse(), 2);

    // The count falls from 2 to 1 because temp was printed; keep was not printed and must stay a
    // temporary.
    rt->print.PrintItem(MakePrintCode(TYPE_STRING, SEP_SEMICOLON), temp);
    EXPECT_EQ(rt->temps.InUse(), 1) << "length " << text.size();
    EXPECT_TRUE(rt->temps.IsTemporary(keep));

    const std::string constant = "constant";
    // This descriptor did not come from temps, so printing it must leave the count at 1.
    rt->print.PrintItem(MakePrintCode(TYPE_STRING, SEP_END), Text(constant));
    EXPECT_EQ(rt->temps.InUse(), 1);
    EXPECT_EQ(vp.Output(), text + "constant\r\n");
  }
}

TEST(PrintStatementNumbers, EachTypeIsLaidOutWithItsBlank) {
  struct Case {
    NumericValue value;
    std::string printed;
  };
  // A number that is not negative gets a blank where the minus sign would stand, and each number
  // is followed by one blank. Singles show their exponent with E, doubles with D. The lowest Long
  // is written as a subtraction because 2147483648 does not fit an int.
  const std::vector<Case> cases = {
      {NumericValue::OfSingle(1e7f), " 1E+07 "},
      {NumericValue::OfSingle(0.1f), " .1 "},
      {NumericValue::OfSingle(1e-8f), " 1E-08 "},
      {NumericValue::OfDouble(1e20), " 1D+20 "},
      {NumericValue::OfDouble(-1.5), "-1.5 "},
      {NumericValue::OfInteger(-32768), "-32768 "},
      {NumericValue::OfLong(0), " 0 "},
      {NumericValue::OfLong(-1), "-1 "},
      {NumericValue::OfLong(-2147483647 - 1), "-2147483648 "},
  };
  VirtualPlatform vp;
  vp.RedirectBoth();
  StartedRuntime rt(vp);
  // All cases share one runtime. Each ends its line, so the next starts at column 0, and clearing
  // the output leaves only its own bytes to compare.
  for (const Case& c : cases) {
    vp.ClearOutput();
    rt->print.PrintItem(MakePrintCode(c.value.type, SEP_END), c.value);
    EXPECT_EQ(vp.Output(), c.printed + "\r\n");
  }
}

TEST(PrintStatementEnd, ClearsTheModeFlagsAndReloadsTheDeviceWhenAsked) {
  struct Case {
    std::uint8_t flags;
    bool reloaded;
  };
  for (const Case c : {Case{0x01, true}, Case{0x08, true}, Case{0x00, false}}) {
    VirtualPlatform vp;
    vp.RedirectBoth();
    StartedRuntime rt(vp);
    // A marker in the table: if the end of the statement reloads the device, this slot holds the
    // console's GetWidth again; if not, the lambda stays.
    rt->print.current.Edit().GetWidth = [](ConsoleDevice&) -> std::uint8_t { return 200; };
    rt->print.modeFlags = c.flags;
    const std::string text = "x";
    rt->print.PrintItem(MakePrintCode(TYPE_STRING, SEP_END), Text(text));
    // The flags are cleared in all three cases, whether or not the device is reloaded.
    EXPECT_EQ(rt->print.modeFlags, 0);
    EXPECT_EQ(rt->print.current->GetWidth == rt->print.consoleDeviceOps.GetWidth, c.reloaded)
        << "flags " << int{c.flags};
  }
}

// The fit test's one comparison against the rule's three tests, for every
// column and width and every length up to past 256, and the largest.
TEST(PrintStatementFit, OneComparisonMakesTheRulesThreeTests) {
  // Lengths above 255 catch a comparison that loses the high byte: 256 would pass for 0, 257 for
  // 1, and 511 and 65535 for 255.
  std::vector<int> lengths = {511, 65535};
  for (int length = 0; length <= 257; ++length) lengths.push_back(length);
  // The counters are int, since an 8-bit one would wrap to 0 before reaching 256 and the loop
  // would not end.
  for (int column = 0; column < 256; ++column) {
    for (int width = 0; width < 256; ++width) {
      for (const int length : lengths) {
        // Worked out in int, so width - column can't wrap. Column 39, width 40, length 3 leaves 1
        // and does not fit; column 80, width 80, length 0 fits; column 81, width 80 refuses even
        // length 0.
        const bool rule = !(length >= 256 || column > width || width - column < length);
        ASSERT_EQ(ItemFitsLine(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(width),
                               static_cast<std::uint16_t>(length)),
                  rule)
            << "column " << column << ", width " << width << ", length " << length;
      }
    }
  }
}

// The console's own operations are called directly when the slots hold them;
// a slot that holds another operation must still be the one called, for
// string and number items and the line end alike.
TEST(PrintStatementSlots, AnOperationPutInASlotIsTheOneCalled) {
  VirtualPlatform vp;
  vp.RedirectBoth();
  StartedRuntime rt(vp);
  // Edit also takes away the console mark, so the items below go through the slots.
  OutputDeviceOps& ops = rt->print.current.Edit();
  // Lets every item fit, so the only line break, and the only slash, comes from the end of the
  // statement.
  ops.FitItem = [](ConsoleDevice&, std::uint16_t) { return true; };
  // Brackets what it is given, which shows that a number reaches this slot as finished text with
  // its blanks, in one call.
  ops.WriteString = [](ConsoleDevice& console, const StringDescriptor& s) {
    const std::string marked = "<" + std::string(s.text, s.text + s.length) + ">";
    console.WriteBytes(reinterpret_cast<const std::uint8_t*>(marked.data()),
                       static_cast<std::uint16_t>(marked.size()));
  };
  ops.NewLine = [](ConsoleDevice& console) { console.WriteChar('/'); };
  const std::string text = "ab";
  rt->print.PrintItem(MakePrintCode(TYPE_STRING, SEP_SEMICOLON), Text(text));
  rt->print.PrintItem(MakePrintCode(TYPE_LONG, SEP_SEMICOLON), NumericValue::OfLong(-7));
  rt->print.PrintItem(MakePrintCode(TYPE_INTEGER, SEP_END), NumericValue::OfInteger(12));
  EXPECT_EQ(vp.Output(), "<ab><-7 >< 12 >/");
}

// Each slot changed alone, as a foreign device would hold it.
using SlotChange = void (*)(OutputDeviceOps&);
// The place in this array is the slot number in the failure messages. The replacement operations
// are not called in the test that uses them; it matters only that they differ from the console's.
constexpr SlotChange kSlotChanges[] = {
    [](OutputDeviceOps& o) { o.GetColumn = [](ConsoleDevice&) -> std::uint8_t { return 0; }; },
    [](OutputDeviceOps& o) { o.GetWidth = [](ConsoleDevice&) -> std::uint8_t { return 0; }; },
    [](OutputDeviceOps& o) { o.NewLine = [](ConsoleDevice&) {}; },
    [](OutputDeviceOps& o) { o.WriteChar = [](ConsoleDevice&, std::uint8_t) {}; },
    [](OutputDeviceOps& o) { o.WriteString = [](ConsoleDevice&, const StringDescriptor&) {}; },
    [](OutputDeviceOps& o) {
      o.WriteStringPrefix = [](ConsoleDevice&, const StringDescriptor&, std::uint16_t) {};
    },
    [](OutputDeviceOps& o) {
      o.WriteBytes = [](ConsoleDevice&, const std::uint8_t*, std::uint16_t) {};
    },
    [](OutputDeviceOps& o) { o.FitItem = [](ConsoleDevice&, std::uint16_t) { return false; }; },
};
// Relies on the table holding nothing but function pointers. A slot added to it stops the build
// until a change is added above. Only the number is checked, so each entry must change a different
// slot.
static_assert(std::size(kSlotChanges) * sizeof(void (*)()) == sizeof(OutputDeviceOps),
              "one change for every slot");

// The items call the console directly only while every slot holds the
// console's own operation: a table with any one slot changed, or a change
// made through Edit, takes the slots' way.
TEST(PrintStatementSlots, TheConsoleMarkHoldsOnlyForTheConsolesWholeTable) {
  // A device that has been given no table does not count as the console.
  CurrentDevice current;
  EXPECT_FALSE(current.IsConsole());
  current = ConsoleDeviceOps();
  EXPECT_TRUE(current.IsConsole());
  for (std::size_t slot = 0; slot < std::size(kSlotChanges); ++slot) {
    // A fresh copy each time, so that one slot differs and not those of earlier rounds as well.
    OutputDeviceOps ops = ConsoleDeviceOps();
    kSlotChanges[slot](ops);
    current = ops;
    EXPECT_FALSE(current.IsConsole()) << "slot " << slot;
    // Assigning the whole console table brings the mark back after a foreign one.
    current = ConsoleDeviceOps();
    EXPECT_TRUE(current.IsConsole()) << "slot " << slot;
  }
  // Asking for the editable table is enough to lose the mark, even when nothing is changed through
  // it.
  current.Edit();
  EXPECT_FALSE(current.IsConsole());
}

// The direct calls against the slots' way over the same console operations:
// the same bytes, screen and column for every kind of item and separator, on
// redirected output and on the screen, for a table of edge items and for
// random runs of them.
std::vector<Item> EdgeItems() {
  // Gives 57 items: 9 strings, 6 Longs, 3 Integers and a Double for each of the three separators.
  std::vector<Item> items;
  for (const Separator separator : {SEP_SEMICOLON, SEP_COMMA, SEP_END}) {
    // The explicit 5 keeps the zero byte and the x after it, where a plain literal would stop at
    // the zero. Lengths 16 and 17 lie on both sides of a 16-byte word, and 300 is past the 256
    // from which no item fits a line.
    for (const std::string& text :
         {std::string(), std::string("ab"), std::string("a\tb"), std::string("cr\r"),
          std::string("nul\0x", 5), std::string(16, 'q'), std::string(17, 'r'),
          std::string(79, 's'), std::string(300, 't')}) {
      items.push_back(Str(text, separator));
    }
    for (const Long value :
         {Long{0}, Long{-1}, Long{9}, Long{-10}, Long{2147483647}, Long{-2147483647 - 1}}) {
      items.push_back(Num(NumericValue::OfLong(value), separator));
    }
    for (const std::int16_t value : {std::int16_t{0}, std::int16_t{-32768}, std::int16_t{99}}) {
      items.push_back(Num(NumericValue::OfInteger(value), separator));
    }
    items.push_back(Num(NumericValue::OfDouble(1.5e300), separator));
  }
  return items;
}

// Prints the same items on two runtimes, one by direct calls and one through the slots, and
// compares the results. A failed assertion leaves only this function; the calling test goes on
// with its next items.
void ExpectDirectCallsAsSlots(const std::vector<Item>& items, const std::string& where) {
  for (const bool redirected : {true, false}) {
    VirtualPlatform directVp, slotsVp;
    for (VirtualPlatform* vp : {&directVp, &slotsVp}) {
      if (redirected) {
        vp->RedirectBoth();
      } else {
        vp->ConsoleBoth();
      }
    }
    StartedRuntime direct(directVp), slots(slotsVp);
    // Without the mark here both runtimes would take the slots' way and the comparison would show
    // nothing.
    ASSERT_TRUE(direct->print.current.IsConsole());
    // Drops the mark but leaves the console's own operations in the slots, so only the way they
    // are called differs.
    slots->print.current.Edit();
    for (const Item& item : items) {
      Print(direct.rt(), item);
      Print(slots.rt(), item);
    }
    const std::string at = where + (redirected ? ", redirected" : ", screen");
    ASSERT_EQ(directVp.Output(), slotsVp.Output()) << at;
    ASSERT_EQ(directVp.ScreenLines(), slotsVp.ScreenLines()) << at;
    // Column and row are compared as well, since a wrong position may show only in the next item
    // printed.
    ASSERT_EQ(direct->console.GetColumn(), slots->console.GetColumn()) << at;
    ASSERT_EQ(direct->console.Position().row, slots->console.Position().row) << at;
  }
}

TEST(PrintStatementSlots, DirectCallsWriteWhatTheSlotsWrite) {
  const std::vector<Item> edges = EdgeItems();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    // Each item from a fresh line and after a part of a line.
    ExpectDirectCallsAsSlots({edges[i]}, "item " + std::to_string(i));
    ExpectDirectCallsAsSlots({Str("0123456789", SEP_SEMICOLON), edges[i]},
                             "item " + std::to_string(i) + " after ten");
  }
  // A fixed seed, and a generator whose numbers the C++ standard lays down, give the same runs
  // each time, so a failing run number can be repeated.
  std::mt19937 random(24);
  for (int run = 0; run < 40; ++run) {
    // The 30 items of a run go to one pair of runtimes, so each item starts at the column the
    // earlier ones left.
    std::vector<Item> items(30);
    for (Item& item : items) item = edges[random() % edges.size()];
    ExpectDirectCallsAsSlots(items, "run " + std::to_string(run));
  }
}

}  // namespace
}  // namespace valscope::test
