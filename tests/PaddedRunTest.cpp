// Short runs taken as one padded 16-byte word: the vector test for control
// characters against the word test, the read that stays in its page, and
// the console's and the output block's padded ways against their plain ways,
// for every length, with the text placed to end at a page boundary too.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/ByteSearch.h"
#include "base/PaddedRun.h"
#include "platform/posix/OutputChannel.h"
#include "tests/support/VirtualRun.h"

namespace valscope::test {
namespace {

// Two pages, the second one inaccessible: a read past the end of the first
// faults.
class GuardedPage {
 public:
  GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* p = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(p, MAP_FAILED);
    base_ = static_cast<std::uint8_t*>(p);
    EXPECT_EQ(mprotect(base_ + size_, size_, PROT_NONE), 0);
  }
  ~GuardedPage() { munmap(base_, 2 * size_); }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  std::uint8_t* Begin() const { return base_; }
  std::uint8_t* End() const { return base_ + size_; }
  // The text copied so that it ends where the page ends.
  const std::uint8_t* AtEnd(const std::string& text) const {
    std::uint8_t* at = End() - text.size();
    std::copy(text.begin(), text.end(), at);
    return at;
  }

 private:
  std::size_t size_;
  std::uint8_t* base_;
};

// The bytes that a run may hold: plain ones, the lowest and highest, and
// the control characters that the console treats apart.
constexpr std::uint8_t kBytes[] = {' ', 'a', '~', 127, 128, 255, 0, 7, 9, 10, 13, 31};

TEST(PaddedRun, ControlTestIsTheWordTestOfTheFirstBytesOnly) {
  alignas(16) std::uint8_t buffer[kPaddedRunMax];
  for (std::size_t n = 0; n <= kPaddedRunMax; ++n) {
    for (std::size_t at = 0; at < kPaddedRunMax; ++at) {
      for (const std::uint8_t byte : kBytes) {
        for (const std::uint8_t padding : {std::uint8_t{'x'}, std::uint8_t{0}}) {
          std::memset(buffer, 'x', sizeof buffer);
          for (std::size_t i = n; i < kPaddedRunMax; ++i) buffer[i] = padding;
          buffer[at] = byte;
          ASSERT_EQ(PaddedRunHasControl(LoadPaddedRun(buffer), n), HasControlCharacter(buffer, n))
              << "length " << n << ", byte " << int{byte} << " at " << at << ", padding "
              << int{padding};
        }
      }
    }
  }
}

// Random runs and lengths: the vector tests against the plain byte tests.
TEST(PaddedRun, ControlTestOfRandomRunsIsTheByteTest) {
  std::mt19937 random(7u);
  alignas(16) std::uint8_t buffer[kPaddedRunMax];
  for (int round = 0; round < 20000; ++round) {
    // Mostly plain bytes, so that runs without a control character (or
    // without the byte looked for) come too.
    for (std::uint8_t& byte : buffer) {
      const auto bits = static_cast<std::uint32_t>(random());
      byte = static_cast<std::uint8_t>((bits & 0x700) == 0 ? bits & 0x1F : 32 + bits % 224);
    }
    const std::size_t n = random() % (kPaddedRunMax + 1);
    const auto value = static_cast<std::uint8_t>(random() % 2 == 0 ? 255 : 32 + random() % 224);
    const PaddedRun run = LoadPaddedRun(buffer);
    ASSERT_EQ(PaddedRunHasControl(run, n), HasControlCharacter(buffer, n))
        << "round " << round << ", length " << n;
    ASSERT_EQ(PaddedRunHasControlOrByte(run, n, value),
              HasControlCharacter(buffer, n) || HasByte(buffer, n, value))
        << "round " << round << ", length " << n << ", byte " << int{value};
  }
}

// The test for a control character or a given byte at once, against the two
// byte tests, for every length and place, with the padding past the length
// holding what is looked for.
TEST(PaddedRun, ControlOrByteTestIsBothByteTestsOfTheFirstBytesOnly) {
  alignas(16) std::uint8_t buffer[kPaddedRunMax];
  for (std::size_t n = 0; n <= kPaddedRunMax; ++n) {
    for (std::size_t at = 0; at < kPaddedRunMax; ++at) {
      for (const std::uint8_t byte : kBytes) {
        for (const std::uint8_t value : {std::uint8_t{255}, std::uint8_t{'a'}, std::uint8_t{128}}) {
          std::memset(buffer, 'x', sizeof buffer);
          for (std::size_t i = n; i < kPaddedRunMax; ++i) buffer[i] = i % 2 == 0 ? value : 0;
          buffer[at] = byte;
          ASSERT_EQ(PaddedRunHasControlOrByte(LoadPaddedRun(buffer), n, value),
                    HasControlCharacter(buffer, n) || HasByte(buffer, n, value))
              << "length " << n << ", byte " << int{byte} << " at " << at << ", looking for "
              << int{value};
        }
      }
    }
  }
}

// The sanitizers would report a read past a text's end; under them every
// padded read of a text is off, and only owned buffers are read that way.
TEST(PaddedRun, ReadPastTheEndIsOffUnderTheSanitizers) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  EXPECT_FALSE(kPaddedReadPastEnd);
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_FALSE(kPaddedReadPastEnd);
#endif
  if (!kPaddedReadPastEnd) {
    const std::uint8_t text[kPaddedRunMax] = {'a'};
    EXPECT_FALSE(PaddedReadStaysInPage(text));
  }
}

TEST(PaddedRun, ReadStaysInThePageOfItsFirstByte) {
  const GuardedPage page;
  for (std::size_t back = 1; back <= 64; ++back) {
    const std::uint8_t* at = page.End() - back;
    const bool stays = PaddedReadStaysInPage(at);
    EXPECT_EQ(stays, kPaddedReadPastEnd && back >= kPaddedRunMax)
        << back << " bytes before the end";
    // A read that is allowed must not fault on the guard page.
    if (stays) (void)PaddedRunHasControl(LoadPaddedRun(at), 1);
  }
  EXPECT_EQ(PaddedReadStaysInPage(page.Begin()), kPaddedReadPastEnd);
}

// For blocks smaller than one padded run, of just one, and larger.
TEST(PaddedRun, OutputBlockCollectsTheRunsLengthOrNothing) {
  alignas(16) std::uint8_t word[kPaddedRunMax];
  for (std::size_t i = 0; i < sizeof word; ++i) word[i] = static_cast<std::uint8_t>('a' + i);
  const PaddedRun run = LoadPaddedRun(word);
  for (const std::size_t capacity :
       {std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{48}}) {
    for (std::size_t before = 0; before < capacity; ++before) {
      for (std::size_t n = 0; n <= kPaddedRunMax; ++n) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        OutputChannel output(fileno(file), capacity);
        const std::string head(before + 1, '<');  // the first append notes the channel's use
        output.Append(head);
        const bool fits = head.size() + kPaddedRunMax <= capacity;
        ASSERT_EQ(output.TryAppendPadded(run, n), fits)
            << before << " before, length " << n << ", capacity " << capacity;
        output.Append(">");
        output.Flush();
        std::string written(capacity + 1, '\0');
        written.resize(
            static_cast<std::size_t>(pread(fileno(file), written.data(), written.size(), 0)));
        std::fclose(file);
        const std::string expected =
            head + (fits ? std::string(reinterpret_cast<const char*>(word), n) : "") + ">";
        ASSERT_EQ(written, expected)
            << before << " before, length " << n << ", capacity " << capacity;
      }
    }
  }
}

// Every length up to past one padded run, plain or with one byte of kBytes
// at a chosen place.
std::vector<std::string> ShortTexts() {
  std::vector<std::string> texts;
  for (std::size_t n = 0; n <= kPaddedRunMax + 4; ++n) {
    std::string plain;
    for (std::size_t i = 0; i < n; ++i) plain.push_back(static_cast<char>('A' + i));
    texts.push_back(plain);
    for (const std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
      if (n == 0) break;
      for (const std::uint8_t byte : kBytes) {
        std::string marked = plain;
        marked[at] = static_cast<char>(byte);
        texts.push_back(marked);
      }
    }
  }
  return texts;
}

// The string written whole, from a text that ends at a page boundary and
// from one that starts a page, against its characters one by one: the same
// bytes, the same column.
TEST(PaddedRunConsole, StringGivesTheBytesAndColumnOfItsCharactersOneByOne) {
  const GuardedPage page;
  for (const std::string& text : ShortTexts()) {
    for (const bool atEnd : {true, false}) {
      VirtualPlatform runVp, charVp;
      runVp.RedirectBoth();
      charVp.RedirectBoth();
      StartedRuntime run(runVp), chars(charVp);
      MoveStdoutColumnTo(run.rt(), runVp, 250);  // the column wraps inside some runs
      MoveStdoutColumnTo(chars.rt(), charVp, 250);
      const std::uint8_t* at = atEnd ? page.AtEnd(text) : page.Begin();
      if (!atEnd) std::memcpy(page.Begin(), text.data(), text.size());

      run->console.WriteString(StringDescriptor{static_cast<std::uint16_t>(text.size()), at});
      for (const char c : text) chars->console.WriteChar(static_cast<std::uint8_t>(c));

      const std::string where = atEnd ? "ending the page" : "starting the page";
      ASSERT_EQ(runVp.Output(), charVp.Output()) << where << ", length " << text.size();
      ASSERT_EQ(run->console.State().stdoutColumn, chars->console.State().stdoutColumn)
          << where << ", length " << text.size();
    }
  }
}

// A text without control characters in a buffer of at least a padded run,
// as the number items and the batch lines give it, against WriteString, on
// redirected output and on the screen.
TEST(PaddedRunConsole, ControlFreeTextIsWrittenAsTheString) {
  std::uint8_t buffer[64];
  for (std::size_t n = 0; n <= 40; ++n) {
    for (std::size_t i = 0; i < sizeof buffer; ++i) {
      buffer[i] = static_cast<std::uint8_t>(i < n ? '0' + i % 10 : '\t');
    }
    for (const bool redirected : {true, false}) {
      VirtualPlatform freeVp, stringVp;
      if (redirected) {
        freeVp.RedirectBoth();
        stringVp.RedirectBoth();
      } else {
        freeVp.ConsoleBoth();
        stringVp.ConsoleBoth();
      }
      StartedRuntime free(freeVp), string(stringVp);
      const auto length = static_cast<std::uint16_t>(n);
      for (int repeat = 0; repeat < 3; ++repeat) {
        free->console.WriteText(buffer, length);
        string->console.WriteString(StringDescriptor{length, buffer});
      }
      const std::string where = redirected ? "redirected" : "screen";
      ASSERT_EQ(freeVp.Output(), stringVp.Output()) << where << ", length " << n;
      ASSERT_EQ(freeVp.ScreenLines(), stringVp.ScreenLines()) << where << ", length " << n;
      ASSERT_EQ(free->console.State().stdoutColumn, string->console.State().stdoutColumn)
          << where << ", length " << n;
      ASSERT_EQ(free->console.GetColumn(), string->console.GetColumn())
          << where << ", length " << n;
    }
  }
}

}  // namespace
}  // namespace valscope::test
