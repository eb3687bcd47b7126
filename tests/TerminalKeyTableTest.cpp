// The one table of the terminal's key capabilities: each name once, and
// every capability in it decoded as the key record that the PC keyboard
// gives for its key (the loading from the terminfo entry reads its names
// from the same table), so that a row added to the table is never dropped
// or given another key on the way.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/KeyDecoder.h"
#include "platform/terminal/TerminalKeys.h"
#include "tests/support/CapabilityKeys.h"
#include "tests/support/TypedBytes.h"

namespace valscope {
namespace {

TEST(TerminalKeyTable, EachCapabilityOnce) {
  std::set<std::string> names;
  for (const KeyCapability& capability : kKeyCapabilities) {
    EXPECT_TRUE(names.insert(capability.name).second) << capability.name << " twice";
  }
}

// The table and the key records written out apart from it name the same
// capabilities.
TEST(TerminalKeyTable, EveryCapabilityHasItsKeyRecordWrittenOut) {
  std::set<std::string_view> table;
  for (const KeyCapability& capability : kKeyCapabilities) {
    table.insert(capability.name);
    EXPECT_TRUE(test::CapabilityKeyOf(capability.name)) << capability.name;
  }
  for (const test::CapabilityKey& row : test::kCapabilityKeys) {
    EXPECT_TRUE(table.contains(row.name)) << row.name << " is not in the table";
  }
}

// Each capability with a sequence that the common decoding does not know
// (CSI n ~ beyond the VT220 numbers) is decoded as its key, as the PC
// keyboard gives it.
TEST(TerminalKeyTable, EveryCapabilityIsDecodedAsItsKey) {
  std::vector<TerminalKeySequence> entry;
  for (const KeyCapability& capability : kKeyCapabilities) {
    entry.push_back({"\x1b[" + std::to_string(900 + entry.size()) + "~", capability});
  }
  KeyDecoder decoder;
  decoder.UseTerminalKeys(entry);
  for (const TerminalKeySequence& key : entry) {
    SCOPED_TRACE(key.capability.name);
    const std::optional<test::CapabilityKey> expected = test::CapabilityKeyOf(key.capability.name);
    ASSERT_TRUE(expected);
    decoder.Feed(test::TypedBytes(key.bytes));
    EXPECT_FALSE(decoder.Pending());
    const std::optional<KBDKEYINFO> decoded = decoder.Next();
    ASSERT_TRUE(decoded) << "dropped";
    EXPECT_EQ(decoded->chChar, expected->chChar);
    EXPECT_EQ(decoded->chScan, expected->chScan);
    EXPECT_FALSE(decoder.Next()) << "one key";
  }
}

// The rows a terminal family sends beside its entry are key sequences,
// which the decoding takes only, and each is decoded as the key record of
// the capability it is sent for.
TEST(TerminalKeyTable, FamilyRowsAreDecodedAsTheKeysOfTheirCapabilities) {
  for (const FamilyKeySequence& row : kFamilyKeySequences) {
    SCOPED_TRACE(std::string(row.family) + " " + row.capability.name);
    EXPECT_TRUE(IsKeySequence(row.bytes));
    const std::optional<test::CapabilityKey> expected = test::CapabilityKeyOf(row.capability.name);
    ASSERT_TRUE(expected);
    KeyDecoder decoder;
    decoder.UseTerminalKeys({{std::string(row.bytes), row.capability}});
    decoder.Feed(test::TypedBytes(row.bytes));
    EXPECT_FALSE(decoder.Pending());
    const std::optional<KBDKEYINFO> decoded = decoder.Next();
    ASSERT_TRUE(decoded) << "dropped";
    EXPECT_EQ(decoded->chChar, expected->chChar);
    EXPECT_EQ(decoded->chScan, expected->chScan);
  }
}

TEST(TerminalKeyTable, TypesOfAFamily) {
  const std::pair<const char*, bool> cases[] = {
      {"st", true},    {"st-256color", true},      {"st-direct", true},
      {"st52", false}, {"stterm-256color", false}, {"xterm-st", false},
      {"", false},
  };
  for (const auto& [type, member] : cases) EXPECT_EQ(IsOfFamily(type, "st"), member) << type;
}

}  // namespace
}  // namespace valscope
