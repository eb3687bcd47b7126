// The length of a run of redirected input, eight bytes a step, against the
// plain reading of one byte after the other: for every count up to past two
// words, a control character at every place or none, next to the bytes on
// either side of the limit, and a control character right after the count.
// The copy of the run gives the same length and the run's bytes, and writes
// nothing beyond the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/InputRun.h"

namespace valscope {
namespace {

std::size_t ByteByByte(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] < 0x20) return i + 1;
  }
  return count;
}

TEST(InputRun, EndsAfterTheFirstControlCharacterAsAByteByByteReadingDoes) {
  // Bytes that are no control character, the ones beside the limit among them.
  const std::vector<std::uint8_t> fillers = {0x20, 0x21, 0x7F, 0x80, 0x9F, 0xA0, 0xDF, 0xFF};
  // Control characters, the ones beside the limit among them.
  const std::vector<std::uint8_t> controls = {0x00, 0x01, 0x0A, 0x0D, 0x1F};
  constexpr std::size_t kLongest = 40;
  constexpr std::uint8_t kUntouched = 0xA5;
  for (std::size_t count = 0; count <= kLongest; ++count) {
    for (std::size_t rotation = 0; rotation < fillers.size(); ++rotation) {
      for (const std::uint8_t control : controls) {
        // place == count: no control character among the count bytes.
        for (std::size_t place = 0; place <= count; ++place) {
          // Exactly the bytes and one more, a control character, after them.
          const auto bytes = std::make_unique<std::uint8_t[]>(count + 1);
          for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = fillers[(i + rotation) % fillers.size()];
          }
          bytes[count] = control;
          if (place < count) bytes[place] = control;
          // A second control character later on changes nothing.
          if (place + 3 < count) bytes[place + 3] = 0x0D;
          const std::size_t expected = ByteByByte(bytes.get(), count);
          ASSERT_EQ(InputRunLength(bytes.get(), count), expected)
              << "count " << count << " place " << place << " rotation " << rotation << " control "
              << int{control};
          std::vector<std::uint8_t> copy(count + 1, kUntouched);
          ASSERT_EQ(CopyInputRun(copy.data(), bytes.get(), count), expected)
              << "count " << count << " place " << place;
          EXPECT_TRUE(std::equal(bytes.get(), bytes.get() + expected, copy.begin()))
              << "count " << count << " place " << place;
          EXPECT_EQ(copy[count], kUntouched) << "count " << count << " place " << place;
        }
      }
    }
  }
}

}  // namespace
}  // namespace valscope
