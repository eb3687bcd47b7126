// Standard output collected in blocks: nothing reaches the descriptor before a
// flush or a full block, everything arrives in order, a closed pipe and other
// failed writes are told apart, and a signal handler can write what is
// collected.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/StandardOutput.h"
#include "tests/support/ProcessRunner.h"

namespace valscope {
namespace {

// A temporary file and what it holds.
class OutputFile {
 public:
  // EXPECT is used because ASSERT cannot return from a constructor.
  OutputFile() : file_(std::tmpfile()) { EXPECT_NE(file_, nullptr); }
  // Closing a tmpfile also deletes it.
  ~OutputFile() { std::fclose(file_); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int Fd() const { return fileno(file_); }
  std::string Contents() const {
    std::string bytes;
    char chunk[4096];
    // pread takes its own offset and leaves the descriptor's position alone, so looking at the
    // file in mid-test does not shift where the next write lands.
    for (ssize_t n; (n = pread(Fd(), chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  std::FILE* file_;
};

void AppendEach(StandardOutput& output, const std::string& bytes) {
  for (const char c : bytes) EXPECT_EQ(output.Append(&c, 1), WriteStatus::Ok);
}

std::string Pattern(std::size_t size) {
  std::string bytes;
  // Characters '0' to 'Z' repeat every 43 bytes, so bytes displaced by anything but a multiple of
  // 43 no longer match.
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('0' + i % 43));
  return bytes;
}

TEST(StandardOutput, CollectsUntilFlushed) {
  OutputFile file;
  StandardOutput output(file.Fd());
  AppendEach(output, "ab");
  EXPECT_EQ(output.Append("cde", 3), WriteStatus::Ok);
  EXPECT_EQ(file.Contents(), "");
  EXPECT_EQ(output.Pending(), 5u);
  EXPECT_EQ(output.Flush(), WriteStatus::Ok);
  EXPECT_EQ(file.Contents(), "abcde");
  EXPECT_EQ(output.Pending(), 0u);
  EXPECT_EQ(output.Flush(), WriteStatus::Ok);  // nothing collected: nothing written
  EXPECT_EQ(file.Contents(), "abcde");
}

TEST(StandardOutput, AFullBlockIsWrittenWhole) {
  OutputFile file;
  StandardOutput output(file.Fd());
  const std::string bytes = Pattern(StandardOutput::kBlockSize + 3);
  AppendEach(output, bytes);
  // The block went out without a flush. The three bytes past it are still collected, and xyz has
  // to follow them in order.
  EXPECT_EQ(file.Contents(), bytes.substr(0, StandardOutput::kBlockSize));
  EXPECT_EQ(output.Append("xyz", 3), WriteStatus::Ok);
  output.Flush();
  EXPECT_EQ(file.Contents(), bytes + "xyz");
}

TEST(StandardOutput, ABlockLargerThanTheBufferGoesStraightThrough) {
  OutputFile file;
  StandardOutput output(file.Fd());
  AppendEach(output, "ab");
  const std::string large = Pattern(StandardOutput::kBlockSize + 100);
  // The two collected bytes have to be written before the large block, or the order would be lost.
  // No flush follows.
  EXPECT_EQ(output.Append(large.data(), large.size()), WriteStatus::Ok);
  EXPECT_EQ(file.Contents(), "ab" + large);
}

// A non-blocking pipe that is full makes the flush wait for room.
TEST(StandardOutput, WaitsForRoomInAFullNonBlockingPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Only the write end stops blocking; the reader still waits in read for data.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string bytes = Pattern(5 * StandardOutput::kBlockSize + 17);
  std::string received;
  std::thread reader([&] {
    char chunk[1000];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  {
    StandardOutput output(ends[1]);
    EXPECT_EQ(output.Append(bytes.data(), 100), WriteStatus::Ok);
    AppendEach(output, bytes.substr(100));
    EXPECT_EQ(output.Flush(), WriteStatus::Ok);
  }
  // The reader's loop ends when read returns 0, which needs the write end closed, so closing comes
  // before the join. The received bytes are compared only after the join, when the thread no
  // longer changes them.
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, bytes);
}

TEST(StandardOutput, AClosedPipeIsABrokenPipeAndOtherFailuresDropTheBytes) {
  // Without this, a write to the readerless pipe could end the test process by SIGPIPE instead of
  // returning an error.
  const test::SigpipeHeld held;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  // Writes to /dev/full fail for lack of space, which gives a failure other than a broken pipe.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  struct Case {
    int fd;
    WriteStatus status;
  };
  for (const Case c : {Case{ends[1], WriteStatus::BrokenPipe}, Case{full, WriteStatus::Failed}}) {
    StandardOutput output(c.fd);
    AppendEach(output, "lost");
    EXPECT_EQ(output.Flush(), c.status);
    EXPECT_EQ(output.Pending(), 0u);
  }
  close(ends[1]);
  close(full);
}

TEST(StandardOutput, TheSignalPathWritesWhatIsCollected) {
  OutputFile file;
  StandardOutput output(file.Fd());
  const std::string bytes = Pattern(StandardOutput::kBlockSize + 10);
  AppendEach(output, bytes);
  // The first block has already gone out while appending, so this call has ten bytes left to
  // write.
  output.FlushFromSignal();
  EXPECT_EQ(file.Contents(), bytes);
}

}  // namespace
}  // namespace valscope
