// DosRead's inline front: while the platform's block of standard input holds
// bytes, a read of standard input takes its run from there (up to and with
// its first control character, at most the length asked) without the
// platform's read; an empty block, and every other handle, go to the
// platform.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/InputBlock.h"
#include "platform/virtual/VirtualPlatform.h"

namespace valscope::test {
namespace {

// A block holding the given bytes as looked at ahead.
class FilledBlock final : public InputBlock {
 public:
  explicit FilledBlock(std::string_view bytes) : InputBlock(bytes.size() + 1) {
    std::memcpy(block_.get(), bytes.data(), bytes.size());
    end_ = bytes.size();
  }
  std::size_t Used() const { return used_.load(); }
};

// The virtual platform with the block as its standard input's, counting the
// reads that reach it.
class BlockPlatform final : public VirtualPlatform {
 public:
  explicit BlockPlatform(FilledBlock& block) { ReadStandardInputFrom(&block); }
  int platformReads = 0;

 protected:
  std::uint16_t ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                           std::uint16_t& read) override {
    ++platformReads;
    return VirtualPlatform::ReadHandle(handle, buffer, length, read);
  }
};

struct FrontCase {
  const char* name;
  std::string_view block;
  std::uint16_t handle;
  std::uint16_t length;
  std::string_view taken;  // what the read hands out
  int platformReads;
};

const FrontCase kCases[] = {
    {"RunUpToTheLineEnd", "255\n-1\n", STDIN_HANDLE, 64, "255\n", 0},
    {"RunCutAtTheLength", "1048577\n", STDIN_HANDLE, 3, "104", 0},
    {"RunOfTextWithoutEnd", "&HFFFF&", STDIN_HANDLE, 64, "&HFFFF&", 0},
    {"ControlCharacterAlone", "\r\n", STDIN_HANDLE, 64, "\r", 0},
    {"LengthZeroTakesNothing", "12\n", STDIN_HANDLE, 0, "", 0},
    {"EmptyBlockGoesToThePlatform", "", STDIN_HANDLE, 64, "", 1},
    {"OtherHandleGoesToThePlatform", "12\n", 5, 64, "", 1},
};

class InputBlockFront : public ::testing::TestWithParam<FrontCase> {};

TEST_P(InputBlockFront, TakesTheRunOrGoesOn) {
  const FrontCase& c = GetParam();
  FilledBlock block(c.block);
  BlockPlatform platform(block);
  std::uint8_t buffer[64] = {};
  std::uint16_t read = 0xFFFF;
  platform.DosRead(c.handle, buffer, c.length, read);
  EXPECT_EQ(platform.platformReads, c.platformReads);
  if (c.platformReads != 0) return;  // what the virtual platform reads is its own
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(buffer), read), c.taken);
  EXPECT_EQ(block.Used(), c.taken.size());
}

INSTANTIATE_TEST_SUITE_P(Reads, InputBlockFront, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(InputBlockFrontRuns, SuccessiveReadsTakeEachRunOnceThenGoOn) {
  FilledBlock block("7\n\n0\n");
  BlockPlatform platform(block);
  std::string taken;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t buffer[16];
    std::uint16_t read = 0;
    platform.DosRead(STDIN_HANDLE, buffer, sizeof buffer, read);
    taken.append(reinterpret_cast<const char*>(buffer), read);
    taken.push_back('|');
  }
  EXPECT_EQ(taken.substr(0, 8), "7\n|\n|0\n|");
  EXPECT_EQ(platform.platformReads, 1);  // the fourth, on the empty block
}

}  // namespace
}  // namespace valscope::test
