/*
 * Drives the output buffer against a real pipe: bytes are written through the buffer into one end,
 * and reading the other end shows which of them have left it. Each test gets a new pipe from the
 * fixture. An empty read after an append means that the bytes are still held back.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "platform/OutputBuffer.h"

namespace valscope {
namespace {

class OutputBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    // Drain relies on this: while the write end is open, reading an empty pipe would block instead
    // of ending the loop.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    // The test that closes the read end sets it to -1, so it is not closed twice.
    if (fds_[0] >= 0) close(fds_[0]);
    close(fds_[1]);
  }
  std::string Drain() {
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = read(fds_[0], chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    return bytes;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(OutputBufferTest, CollectsUntilFlushed) {
  OutputBuffer buffer(fds_[1], 16);
  EXPECT_EQ(buffer.Append("abc"), WriteStatus::Ok);
  EXPECT_EQ(buffer.Append("def"), WriteStatus::Ok);
  EXPECT_EQ(Drain(), "");
  EXPECT_EQ(buffer.Pending(), 6u);
  EXPECT_EQ(buffer.Flush(), WriteStatus::Ok);
  EXPECT_EQ(Drain(), "abcdef");
  EXPECT_EQ(buffer.Pending(), 0u);
}

TEST_F(OutputBufferTest, FullBufferAndLargeBlocksKeepTheOrder) {
  OutputBuffer buffer(fds_[1], 8);
  buffer.Append("12345");
  buffer.Append("6789");  // does not fit: the first block goes out first
  EXPECT_EQ(Drain(), "12345");
  buffer.Append(std::string(20, 'x'));  // larger than the buffer: straight through
  EXPECT_EQ(Drain(), "6789" + std::string(20, 'x'));
  buffer.Append("end");
  buffer.Flush();
  EXPECT_EQ(Drain(), "end");
}

TEST_F(OutputBufferTest, FlushFromSignalWritesWhatIsCollected) {
  OutputBuffer buffer(fds_[1], 64);
  EXPECT_FALSE(buffer.EverUsed());
  buffer.Append("late bytes");
  buffer.FlushFromSignal();
  EXPECT_EQ(Drain(), "late bytes");
  EXPECT_TRUE(buffer.EverUsed());
}

TEST_F(OutputBufferTest, ClosedPipeIsReportedAndOtherErrorsDropTheBytes) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // SIGPIPE ends the process by default, so it must be ignored before the writes that are to
  // return an error.
  sigaction(SIGPIPE, &ignore, &previous);
  close(fds_[0]);
  fds_[0] = -1;
  OutputBuffer closed(fds_[1], 64);
  closed.Append("lost");
  EXPECT_EQ(closed.Flush(), WriteStatus::BrokenPipe);
  EXPECT_EQ(WriteFully(fds_[1], "x", 1), WriteStatus::BrokenPipe);
  sigaction(SIGPIPE, &previous, nullptr);

  // Descriptor -1 makes the write fail for a reason other than a closed pipe.
  OutputBuffer bad(-1, 64);
  bad.Append("dropped");
  EXPECT_EQ(bad.Flush(), WriteStatus::Failed);
  EXPECT_EQ(bad.Pending(), 0u);
}

}  // namespace
}  // namespace valscope
