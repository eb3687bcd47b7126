// The capabilities read from this machine's terminfo entries: what each
// terminal type gets, and that the key capabilities of the common entries
// give their PC keys without colliding.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/KeyDecoder.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "tests/support/CapabilityKeys.h"
#include "tests/support/TypedBytes.h"

namespace valscope {
namespace {

std::optional<TerminalCapabilities> Entry(const char* type) {
  return TerminalCapabilities::FromTerminfo(type);
}

// The cursor saved and restored (sc, rc) in the entries that can.
const std::string kSaved =
    "\x1b"
    "7";
const std::string kRestored =
    "\x1b"
    "8";

TEST(TerminalCapabilities, DumbAndUnknownTypes) {
  const std::optional<TerminalCapabilities> dumb = Entry("dumb");
  ASSERT_TRUE(dumb);
  EXPECT_FALSE(dumb->CanBeScreen()) << "no cursor addressing: no screen";
  EXPECT_FALSE(Entry("no-such-terminal-type"));
  EXPECT_FALSE(Entry(""));
  // An unknown or unset type gets the subset that common terminals share.
  for (const char* type : {"no-such-terminal-type", static_cast<const char*>(nullptr)}) {
    const TerminalCapabilities caps = TerminalCapabilities::ForType(type);
    EXPECT_EQ(caps.Name(), TerminalCapabilities::CommonSubset().Name());
    EXPECT_TRUE(caps.CanBeScreen());
    EXPECT_EQ(caps.CursorAddress(2, 9), "\x1b[3;10H");
    EXPECT_EQ(caps.LineFeeds(2), "\n\n");
    EXPECT_FALSE(caps.TakesKeyboardQuestions());
  }
}

// What the program sends for each terminal type: the line feeds of a
// scroll, the cursor shapes, the questions. Nothing that the entry does not describe.
TEST(TerminalCapabilities, EachTypeGetsItsOwnSequences) {
  struct Case {
    const char* type;
    std::string lineFeedsTwo;
    std::string hidden, normal, insert, styleReset;
    bool questions;
    std::string question;  // the keyboard question as it is sent
  };
  const std::string question = "\x1b[?u\x1b[c";
  const Case cases[] = {
      {"xterm-256color", "\n\n", "\x1b[?25l", "\x1b[?12l\x1b[?25h", "\x1b[?12l\x1b[?25h\x1b[2 q",
       "\x1b[2 q", true, kSaved + question + kRestored},
      {"tmux-256color", "\n\n", "\x1b[?25l", "\x1b[34h\x1b[?25h", "\x1b[34h\x1b[?25h\x1b[2 q",
       "\x1b[2 q", true, kSaved + question + kRestored},
      // st takes CSI ? u for "restore cursor": the question between save and
      // restore leaves its cursor where it was.
      {"st-256color", "\n\n", "\x1b[?25l", "\x1b[?25h", "\x1b[?25h\x1b[2 q", "\x1b[2 q", true,
       kSaved + question + kRestored},
      // Without a reset of the style the insert cursor is the very visible
      // one, which the normal cursor takes back.
      {"linux", "\n\n", "\x1b[?25l\x1b[?1c", "\x1b[?25h\x1b[?0c",
       "\x1b[?25h\x1b[?0c\x1b[?25h\x1b[?8c", "", false, kSaved + question + kRestored},
      {"xterm-kitty", "\n\n", "\x1b[?25l", "\x1b[?12h\x1b[?25h", "\x1b[?12h\x1b[?25h\x1b[?12;25h",
       "", true, kSaved + question + kRestored},
      {"vt220",
       "\x1b"
       "D\x1b"
       "D",
       "\x1b[?25l", "\x1b[?25h", "\x1b[?25h", "", false, kSaved + question + kRestored},
      {"vt100", "\n\n", "", "", "", "", false, kSaved + question + kRestored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::optional<TerminalCapabilities> caps = Entry(c.type);
    if (!caps) {
      ADD_FAILURE() << "terminfo has no " << c.type;
      continue;
    }
    EXPECT_TRUE(caps->CanBeScreen());
    EXPECT_EQ(caps->LineFeeds(2), c.lineFeedsTwo);
    EXPECT_EQ(caps->CursorHidden(), c.hidden);
    EXPECT_EQ(caps->CursorNormal(), c.normal);
    EXPECT_EQ(caps->CursorInsert(), c.insert);
    EXPECT_EQ(caps->CursorStyleReset(), c.styleReset);
    EXPECT_EQ(caps->HarmlessQuestion(question), c.question);
    EXPECT_EQ(caps->CursorPositionQuery(), "\x1b[6n");
    EXPECT_EQ(caps->TakesKeyboardQuestions(), c.questions);
    EXPECT_EQ(caps->CursorAddress(0, 0), "\x1b[1;1H") << "padding removed";
    EXPECT_EQ(caps->EraseToEndOfLine(), "\x1b[K");
  }
}

// An entry that cannot save and restore the cursor gets no question that
// could move it.
TEST(TerminalCapabilities, NoQuestionWhereTheCursorCannotBeKept) {
  for (const char* type : {"ansi", "adm3a"}) {
    const std::optional<TerminalCapabilities> caps = Entry(type);
    if (!caps) continue;  // only the entries this machine's terminfo has
    EXPECT_EQ(caps->HarmlessQuestion("\x1b[?u\x1b[c"), "") << type;
  }
}

// The whole window as scroll region is set between saving and restoring the
// cursor, so that the cursor stays where it is; an entry that lacks the
// region or either half of the save is sent none.
TEST(TerminalCapabilities, WholeScrollRegionOnlyWhereTheCursorIsKept) {
  const struct {
    const char* type;
    int rows;
    std::string region;
  } cases[] = {
      {"xterm-256color", 25, kSaved + "\x1b[1;25r" + kRestored},
      {"vt100", 24, kSaved + "\x1b[1;24r" + kRestored},
      {"cons25", 25, ""},   // saves the cursor, has no scroll region
      {"x10term", 25, ""},  // has the scroll region, cannot save the cursor
  };
  for (const auto& c : cases) {
    const std::optional<TerminalCapabilities> caps = Entry(c.type);
    if (!caps) continue;  // only the entries this machine's terminfo has
    EXPECT_EQ(caps->WholeScrollRegionKeepingCursor(c.rows), c.region) << c.type;
  }
}

// The key capabilities of the common entries give the PC keys written out
// apart from the code, and two capabilities with one sequence the same key.
TEST(TerminalCapabilities, KeyCapabilitiesGiveTheirPcKeysWithoutColliding) {
  int entries = 0;
  for (const char* type : {"xterm", "xterm-256color", "screen", "tmux", "rxvt-unicode", "linux",
                           "vt220", "vt100", "st-256color"}) {
    const std::optional<TerminalCapabilities> caps = Entry(type);
    if (!caps) continue;  // only the entries this machine's terminfo has
    SCOPED_TRACE(type);
    ++entries;
    KeyDecoder decoder;
    decoder.UseTerminalKeys(caps->Keys());
    std::map<std::string, std::string_view> bySequence;  // sequence -> capability
    for (const TerminalKeySequence& entryKey : caps->Keys()) {
      const std::string_view name = entryKey.capability.name;
      const std::string& sequence = entryKey.bytes;
      SCOPED_TRACE(std::string(name) + " " + testing::PrintToString(sequence));
      const std::optional<test::CapabilityKey> key = test::CapabilityKeyOf(name);
      ASSERT_TRUE(key) << "a capability the test does not know";
      const auto [other, fresh] = bySequence.emplace(sequence, name);
      if (!fresh) {
        const std::optional<test::CapabilityKey> first = test::CapabilityKeyOf(other->second);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->chChar, key->chChar) << "collides with " << other->second;
        EXPECT_EQ(first->chScan, key->chScan) << "collides with " << other->second;
      }
      decoder.Feed(test::TypedBytes(sequence));
      if (decoder.Pending()) decoder.Timeout();
      const std::optional<KBDKEYINFO> decoded = decoder.Next();
      ASSERT_TRUE(decoded);
      EXPECT_EQ(decoded->chChar, key->chChar);
      EXPECT_EQ(decoded->chScan, key->chScan);
      EXPECT_FALSE(decoder.Next()) << "one key";
    }
    // No sequence is the start of another: each is a whole key.
    for (const auto& [a, nameA] : bySequence) {
      for (const auto& [b, nameB] : bySequence) {
        if (a != b) {
          EXPECT_FALSE(b.starts_with(a)) << nameA << " starts " << nameB;
        }
      }
    }
  }
  EXPECT_GT(entries, 0) << "no entry of the list in this machine's terminfo";
}

}  // namespace
}  // namespace valscope

namespace valscope {
namespace {

// The writer skips expanding a cursor address for a move that is already no
// longer than the shortest one: every address of the window is at least
// that long, on every entry this machine has of the common terminals.
TEST(TerminalCapabilities, NoCursorAddressIsShorterThanTheShortest) {
  for (const char* type : {"xterm-256color", "tmux-256color", "screen", "st-256color",
                           "rxvt-unicode-256color", "xterm-kitty", "linux", "vt100", "ansi"}) {
    const std::optional<TerminalCapabilities> caps = Entry(type);
    if (!caps || !caps->CanBeScreen()) continue;
    for (int row = 0; row < 100; ++row) {
      for (int column = 0; column < 300; ++column) {
        ASSERT_GE(caps->CursorAddress(row, column).size(), caps->ShortestCursorAddress())
            << type << " at " << row << ", " << column;
      }
    }
  }
  const TerminalCapabilities common = TerminalCapabilities::CommonSubset();
  EXPECT_GE(common.CursorAddress(99, 299).size(), common.ShortestCursorAddress());
}

}  // namespace
}  // namespace valscope
