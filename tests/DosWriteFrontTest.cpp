// The services' inline write front: a write to standard output is stored in
// the platform's block when the block takes it, and reaches the platform's
// own write otherwise, with the same bytes and the same result either way.
#include <gtest/gtest.h>

#include <string>

#include "platform/virtual/VirtualPlatform.h"

namespace valscope::test {
namespace {

// The virtual machine, counting the writes that reach its own write. Its
// first write to redirected output starts its collecting block.
class CountingPlatform final : public VirtualPlatform {
 public:
  int handled = 0;

 protected:
  std::uint16_t WriteHandle(std::uint16_t handle, const void* buffer, std::uint16_t length,
                            std::uint16_t& written) override {
    ++handled;
    return VirtualPlatform::WriteHandle(handle, buffer, length, written);
  }
};

enum class Way { Plain, Padded };

struct FrontCase {
  const char* name;
  bool collecting;  // the block started by a first write
  std::uint16_t length;
  Way way;
  int handled;  // writes that reach the platform's own write
};

TEST(DosWriteFront, AWriteReachesThePlatformUnlessTheBlockTakesIt) {
  const FrontCase cases[] = {
      {"no block, empty", false, 0, Way::Plain, 1},
      {"no block, one byte", false, 1, Way::Plain, 1},
      {"no block, short", false, 16, Way::Plain, 1},
      {"no block, padded", false, 5, Way::Padded, 1},
      {"no block, long", false, 40, Way::Plain, 1},
      {"block, empty", true, 0, Way::Plain, 0},
      {"block, one byte", true, 1, Way::Plain, 0},
      {"block, short", true, 16, Way::Plain, 0},
      {"block, padded", true, 5, Way::Padded, 0},
      {"block, empty padded", true, 0, Way::Padded, 0},
      {"block, long", true, 40, Way::Plain, 0},
  };
  alignas(16) char bytes[64];
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  for (const FrontCase& c : cases) {
    CountingPlatform vp;
    vp.RedirectBoth();
    std::uint16_t written = 99;
    std::string expected;
    if (c.collecting) {
      ASSERT_EQ(vp.DosWrite(STDOUT_HANDLE, "<", 1, written), NO_ERROR) << c.name;
      expected = "<";
      vp.handled = 0;
    }
    written = 99;
    const std::uint16_t status =
        c.way == Way::Padded
            ? vp.DosWrite(STDOUT_HANDLE, LoadPaddedRun(bytes), bytes, c.length, written)
            : vp.DosWrite(STDOUT_HANDLE, bytes, c.length, written);
    EXPECT_EQ(status, NO_ERROR) << c.name;
    EXPECT_EQ(written, c.length) << c.name;
    EXPECT_EQ(vp.handled, c.handled) << c.name;
    EXPECT_EQ(vp.Output(), expected + std::string(bytes, c.length)) << c.name;
  }
}

}  // namespace
}  // namespace valscope::test
