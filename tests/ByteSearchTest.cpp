#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/ByteSearch.h"
#include "runtime/output/ScreenControl.h"

namespace valscope {
namespace {

// The word-at-a-time tests read runs of every length from 0 to 24 in words
// that overlap or are put together from single bytes; each must find a byte
// wherever it lies in the run, and no byte outside it. The run sits between
// bytes that would match, so a read past either end shows.
struct ByteSearchCase {
  const char* name;
  std::uint8_t plain;    // a byte that does not match
  std::uint8_t matches;  // a byte that does
  bool (*search)(const std::uint8_t*, std::size_t);
};

bool HasRawPrefix(const std::uint8_t* p, std::size_t n) {
  return HasByte(p, n, RAW_PREFIX);
}

class ByteSearch : public ::testing::TestWithParam<ByteSearchCase> {};

TEST_P(ByteSearch, FindsTheByteAtEveryPlaceOfEveryLength) {
  const ByteSearchCase& c = GetParam();
  for (std::size_t n = 0; n <= 24; ++n) {
    std::vector<std::uint8_t> buffer(n + 2, c.matches);
    std::uint8_t* run = buffer.data() + 1;
    for (std::size_t i = 0; i < n; ++i) run[i] = c.plain;
    EXPECT_FALSE(c.search(run, n)) << c.name << ", length " << n;
    for (std::size_t at = 0; at < n; ++at) {
      run[at] = c.matches;
      EXPECT_TRUE(c.search(run, n)) << c.name << ", length " << n << ", at " << at;
      run[at] = c.plain;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ByteSearch,
    ::testing::Values(ByteSearchCase{"control 0", 'A', 0, HasControlCharacter},
                      ByteSearchCase{"control 31", ' ', 31, HasControlCharacter},
                      ByteSearchCase{"control 13 among 255", 255, SCREEN_CARRIAGE_RETURN,
                                     HasControlCharacter},
                      ByteSearchCase{"prefix among blanks", ' ', RAW_PREFIX, HasRawPrefix},
                      ByteSearchCase{"prefix among 254", 254, RAW_PREFIX, HasRawPrefix},
                      ByteSearchCase{"prefix among 0", 0, RAW_PREFIX, HasRawPrefix}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

}  // namespace
}  // namespace valscope
