// The look-ahead reader of standard input on its own: which way each kind of
// descriptor is read, the bytes it hands out across blocks, and what the next
// reader of the same file, pipe or socket finds after it has given back what
// it looked at and did not use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/StandardInput.h"
#include "tests/support/LookAheadSource.h"

namespace valscope {
namespace {

using test::SourceKind;
using test::SourceKindName;
using test::TestSource;

// Uses count bytes one at a time as the line editor does, refilling when none
// are left.
std::string Use(StandardInput& input, std::size_t count) {
  std::string used;
  while (used.size() < count) {
    if (input.Available() == 0 && input.Refill(1) != RefillStatus::Ok) break;
    std::uint8_t byte = 0;
    EXPECT_EQ(input.Take(&byte, 1), 1u);
    used.push_back(static_cast<char>(byte));
  }
  return used;
}

class StandardInputTest : public ::testing::TestWithParam<SourceKind> {};

std::string Pattern(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('a' + i * 7 % 26));
  return bytes;
}

TEST_P(StandardInputTest, LooksAheadWithTheWayOfItsKind) {
  const InputSource expected[] = {InputSource::File, InputSource::Pipe, InputSource::Socket};
  TestSource source(GetParam(), "12345");
  StandardInput input(source.Fd());
  EXPECT_EQ(input.Source(), expected[static_cast<int>(GetParam())]);
  ASSERT_EQ(input.Refill(1), RefillStatus::Ok);
  EXPECT_GT(input.Available(), 1u);  // not a byte at a time
}

// The next reader starts right after the last byte used, whether the reader
// stopped inside its first block, on a block's edge or in a later block.
TEST_P(StandardInputTest, GivesBackEveryByteAfterTheLastOneUsed) {
  for (const std::size_t usedCount :
       {std::size_t{0}, std::size_t{3}, StandardInput::kBlockSize, StandardInput::kBlockSize + 5,
        2 * StandardInput::kBlockSize + 11}) {
    const std::string bytes = Pattern(3 * StandardInput::kBlockSize);
    TestSource source(GetParam(), bytes);
    {
      StandardInput input(source.Fd());
      ASSERT_EQ(Use(input, usedCount), bytes.substr(0, usedCount)) << usedCount;
      input.GiveBack();
      EXPECT_EQ(input.Available(), 0u);
    }
    EXPECT_EQ(source.Rest(), bytes.substr(usedCount)) << usedCount << " bytes used";
  }
}

TEST_P(StandardInputTest, GivingBackTwiceGivesBackOnce) {
  TestSource source(GetParam(), "abcdef");
  StandardInput input(source.Fd());
  EXPECT_EQ(Use(input, 2), "ab");
  input.GiveBack();
  input.GiveBack();
  EXPECT_EQ(source.Rest(), "cdef");
}

TEST_P(StandardInputTest, ReadsOnAfterGivingBack) {
  TestSource source(GetParam(), "abcdef");
  StandardInput input(source.Fd());
  EXPECT_EQ(Use(input, 2), "ab");
  input.GiveBack();
  EXPECT_EQ(Use(input, 2), "cd");
  input.GiveBack();
  EXPECT_EQ(source.Rest(), "ef");
}

TEST_P(StandardInputTest, TheEndStaysTheEnd) {
  TestSource source(GetParam(), "xy");
  StandardInput input(source.Fd());
  EXPECT_EQ(Use(input, 5), "xy");
  EXPECT_EQ(input.Refill(1), RefillStatus::End);
  EXPECT_EQ(input.Available(), 0u);
  EXPECT_EQ(input.Refill(1), RefillStatus::End);
  input.GiveBack();
  EXPECT_EQ(source.Rest(), "");
}

// Several bytes asked at once come out of the block as one copy.
TEST_P(StandardInputTest, TakesSeveralBytesAtOnce) {
  TestSource source(GetParam(), "abcdef");
  StandardInput input(source.Fd());
  ASSERT_EQ(input.Refill(4), RefillStatus::Ok);
  std::uint8_t bytes[4] = {};
  ASSERT_EQ(input.Take(bytes, 4), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "abcd");
  input.GiveBack();
  EXPECT_EQ(source.Rest(), "ef");
}

INSTANTIATE_TEST_SUITE_P(Kinds, StandardInputTest,
                         ::testing::Values(SourceKind::File, SourceKind::Pipe,
                                           SourceKind::StreamSocket),
                         SourceKindName);

// Another reader of the same pipe has taken the bytes that were looked at:
// giving back does not wait for them while the pipe stays open and empty.
TEST(StandardInputSharedPipe, GivingBackDoesNotWaitForBytesTakenByAnotherReader) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abcdef", 6), 6);
  StandardInput input(ends[0]);
  EXPECT_EQ(Use(input, 2), "ab");
  char stolen[6];
  ASSERT_EQ(read(ends[0], stolen, sizeof stolen), 6);
  input.GiveBack();  // returns: the test would hang here otherwise
  EXPECT_EQ(input.Available(), 0u);
  close(ends[0]);
  close(ends[1]);
}

// Descriptors that cannot be looked at ahead are read a byte at a time, as the
// caller asks: a datagram socket loses the rest of a message read in part, and
// a device has no way to put bytes back.
TEST(StandardInputDevices, AreReadAsAsked) {
  int datagram[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, datagram), 0);
  ASSERT_EQ(write(datagram[1], "ab", 2), 2);
  const int zero = open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  for (const int fd : {datagram[0], zero}) {
    StandardInput input(fd);
    EXPECT_EQ(input.Source(), InputSource::Device) << fd;
    ASSERT_EQ(input.Refill(1), RefillStatus::Ok);
    EXPECT_EQ(input.Available(), 1u) << fd;
  }
  for (int fd : {datagram[0], datagram[1], zero}) close(fd);
}

TEST(StandardInputDevices, DevNullIsAtItsEnd) {
  const int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  StandardInput input(null);
  EXPECT_EQ(input.Source(), InputSource::Device);
  EXPECT_EQ(input.Refill(1), RefillStatus::End);
  close(null);
}

// A descriptor that cannot be read fails, and nothing comes out of it.
TEST(StandardInputErrors, AWriteOnlyDescriptorFailsToRefill) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  char path[] = "/tmp/valscope-input-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  const int writeOnlyFile = open(path, O_WRONLY);
  unlink(path);
  const int writeOnlyDevice = open("/dev/null", O_WRONLY);
  for (const int fd : {ends[1], writeOnlyFile, writeOnlyDevice, -1}) {
    StandardInput input(fd);
    EXPECT_EQ(input.Refill(1), RefillStatus::Error) << fd;
    EXPECT_EQ(input.Available(), 0u);
  }
  for (int fd : {ends[0], ends[1], file, writeOnlyFile, writeOnlyDevice}) close(fd);
}

}  // namespace
}  // namespace valscope
