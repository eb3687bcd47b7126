// Output collected in blocks: nothing reaches the descriptor before a flush
// or a full block, everything arrives in order, a closed pipe and other
// failed writes are told apart (with the error), a signal handler can write
// what is collected, and a datagram socket gets every byte in datagrams it
// takes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "platform/posix/OutputChannel.h"
#include "tests/support/ProcessRunner.h"

namespace valscope {
namespace {

constexpr std::size_t kBlock = 65536;

// A temporary file and what it holds.
class OutputFile {
 public:
  OutputFile() : file_(std::tmpfile()) { EXPECT_NE(file_, nullptr); }
  ~OutputFile() { std::fclose(file_); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int Fd() const { return fileno(file_); }
  std::string Contents() const {
    std::string bytes;
    char chunk[4096];
    for (ssize_t n; (n = pread(Fd(), chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
  }

 private:
  std::FILE* file_;
};

void AppendEach(OutputChannel& output, const std::string& bytes) {
  for (const char c : bytes) EXPECT_EQ(output.Append(std::string_view(&c, 1)), WriteStatus::Ok);
}

std::string Pattern(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('0' + i % 43));
  return bytes;
}

TEST(OutputChannel, CollectsUntilFlushed) {
  OutputFile file;
  OutputChannel output(file.Fd(), kBlock);
  EXPECT_FALSE(output.EverUsed());
  AppendEach(output, "ab");
  EXPECT_EQ(output.Append("cde"), WriteStatus::Ok);
  EXPECT_TRUE(output.EverUsed());
  EXPECT_EQ(file.Contents(), "");
  EXPECT_EQ(output.Pending(), 5u);
  EXPECT_EQ(output.Flush(), WriteStatus::Ok);
  EXPECT_EQ(file.Contents(), "abcde");
  EXPECT_EQ(output.Pending(), 0u);
  EXPECT_EQ(output.Flush(), WriteStatus::Ok);  // nothing collected: nothing written
  EXPECT_EQ(file.Contents(), "abcde");
}

// The ways that collect without a write: every length is copied exactly,
// short ones by words that overlap, and a run that does not fit, or is too
// long for the short way, is refused with nothing collected; the short way
// leaves an empty run to the owner's way too.
TEST(OutputChannel, TryAppendCollectsEveryLengthOrNothing) {
  const std::string bytes = Pattern(40);
  for (const bool shortWay : {true, false}) {
    for (std::size_t size = 0; size <= bytes.size(); ++size) {
      OutputFile file;
      OutputChannel output(file.Fd(), 48);
      output.Append("<");  // the first bytes take the way that notes the channel's use
      const auto attempt = [&](std::size_t n) {
        return shortWay ? output.TryAppendShort(bytes.data(), n)
                        : output.TryAppend(bytes.data(), n);
      };
      const bool fits = size + 1 <= 48 && (!shortWay || (size >= 1 && size <= kShortCopyMax));
      ASSERT_EQ(attempt(size), fits) << size;
      output.Append(">");
      output.Flush();
      ASSERT_EQ(file.Contents(), "<" + (fits ? bytes.substr(0, size) : "") + ">") << size;
    }
  }
}

TEST(OutputChannel, AFullBlockIsWrittenWhole) {
  OutputFile file;
  OutputChannel output(file.Fd(), kBlock);
  const std::string bytes = Pattern(kBlock + 3);
  AppendEach(output, bytes);
  EXPECT_EQ(file.Contents(), bytes.substr(0, kBlock));
  EXPECT_EQ(output.Append("xyz"), WriteStatus::Ok);
  output.Flush();
  EXPECT_EQ(file.Contents(), bytes + "xyz");
}

TEST(OutputChannel, RunsThatDoNotFitKeepTheOrder) {
  OutputFile file;
  OutputChannel output(file.Fd(), 8);
  output.Append("12345");
  output.Append("6789");  // does not fit: the first block goes out first
  EXPECT_EQ(file.Contents(), "12345");
  const std::string large(20, 'x');
  output.Append(large);  // larger than the block: straight through, after what was collected
  EXPECT_EQ(file.Contents(), "123456789" + large);
  output.Append("end");
  output.Flush();
  EXPECT_EQ(file.Contents(), "123456789" + large + "end");
}

TEST(OutputChannel, ARunLargerThanTheBlockGoesStraightThrough) {
  OutputFile file;
  OutputChannel output(file.Fd(), kBlock);
  AppendEach(output, "ab");
  const std::string large = Pattern(kBlock + 100);
  EXPECT_EQ(output.Append(large), WriteStatus::Ok);
  EXPECT_EQ(file.Contents(), "ab" + large);
}

// A non-blocking pipe that is full makes the flush wait for room.
TEST(OutputChannel, WaitsForRoomInAFullNonBlockingPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string bytes = Pattern(5 * kBlock + 17);
  std::string received;
  std::thread reader([&] {
    char chunk[1000];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
      received.append(chunk, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  {
    OutputChannel output(ends[1], kBlock);
    EXPECT_EQ(output.Append(std::string_view(bytes).substr(0, 100)), WriteStatus::Ok);
    AppendEach(output, bytes.substr(100));
    EXPECT_EQ(output.Flush(), WriteStatus::Ok);
  }
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received, bytes);
}

TEST(OutputChannel, AClosedPipeIsABrokenPipeAndOtherFailuresKeepTheirError) {
  const test::SigpipeHeld held;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  struct Case {
    int fd;
    WriteStatus status;
    int error;
  };
  for (const Case c :
       {Case{ends[1], WriteStatus::BrokenPipe, EPIPE}, Case{full, WriteStatus::Failed, ENOSPC},
        Case{-1, WriteStatus::Failed, EBADF}}) {
    SCOPED_TRACE(c.fd);
    OutputChannel output(c.fd, 64);
    AppendEach(output, "lost");
    EXPECT_EQ(output.Flush(), c.status);
    EXPECT_EQ(output.LastError(), c.error);
    EXPECT_EQ(output.Pending(), 0u);
    int error = 0;
    EXPECT_EQ(WriteFully(c.fd, "x", 1, &error), c.status);
    EXPECT_EQ(error, c.error);
  }
  close(ends[1]);
  close(full);
}

TEST(OutputChannel, TheSignalPathWritesWhatIsCollected) {
  OutputFile file;
  OutputChannel output(file.Fd(), kBlock);
  const std::string bytes = Pattern(kBlock + 10);
  AppendEach(output, bytes);
  output.FlushFromSignal();
  EXPECT_EQ(file.Contents(), bytes);
}

// A datagram socket pair whose sending end takes datagrams of a few KiB
// only, and what its receiving end gets, datagram by datagram, read by a
// thread of its own until the expected count of bytes has come (a datagram
// socket has no end of file) or nothing comes for a while.
class SmallDatagrams {
 public:
  explicit SmallDatagrams(std::size_t expected) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends_), 0);
    const int small = 4096;  // the kernel doubles it: datagrams of about 8 KiB
    setsockopt(ends_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    reader_ = std::thread([this, expected] {
      std::string datagram(1 << 20, '\0');
      pollfd p{ends_[1], POLLIN, 0};
      while (received_.size() < expected && poll(&p, 1, 5000) > 0) {
        const ssize_t n = recv(ends_[1], datagram.data(), datagram.size(), 0);
        if (n <= 0) break;
        received_.append(datagram, 0, static_cast<std::size_t>(n));
        ++datagrams_;
      }
    });
  }
  ~SmallDatagrams() {
    if (reader_.joinable()) reader_.join();
    for (int end : ends_) close(end);
  }
  SmallDatagrams(const SmallDatagrams&) = delete;
  SmallDatagrams& operator=(const SmallDatagrams&) = delete;

  int Fd() const { return ends_[0]; }
  // Waits for the reader; what came and in how many datagrams.
  const std::string& Received() {
    reader_.join();
    return received_;
  }
  std::size_t Datagrams() const { return datagrams_; }

 private:
  int ends_[2] = {-1, -1};
  std::string received_;
  std::size_t datagrams_ = 0;
  std::thread reader_;
};

// Every way the channel writes (a full block, a flush, a run larger than the
// block, the signal path) meets a datagram socket that refuses the block as
// too long: the bytes arrive whole and in order, in datagrams the socket
// takes, the size found once and then kept.
TEST(OutputChannel, ADatagramSocketGetsEveryByteInDatagramsItTakes) {
  enum class Way { FullBlocks, Flush, StraightThrough, Signal };
  const std::string bytes = Pattern(3 * kBlock + 1234);
  for (const Way way : {Way::FullBlocks, Way::Flush, Way::StraightThrough, Way::Signal}) {
    SCOPED_TRACE(static_cast<int>(way));
    std::string expected = way == Way::Signal ? bytes.substr(0, kBlock + 10) : bytes;
    if (way == Way::StraightThrough) expected[0] = '<';
    SmallDatagrams socket(expected.size());
    {
      OutputChannel output(socket.Fd(), kBlock);
      switch (way) {
        case Way::FullBlocks:
          AppendEach(output, bytes);
          EXPECT_EQ(output.Flush(), WriteStatus::Ok);
          break;
        case Way::Flush:
          EXPECT_EQ(output.Append(std::string_view(bytes).substr(0, kBlock - 1)), WriteStatus::Ok);
          EXPECT_EQ(output.Flush(), WriteStatus::Ok);
          EXPECT_EQ(output.Append(std::string_view(bytes).substr(kBlock - 1)), WriteStatus::Ok);
          break;
        case Way::StraightThrough:
          EXPECT_EQ(output.Append("<"), WriteStatus::Ok);
          EXPECT_EQ(output.Append(std::string_view(bytes).substr(1)), WriteStatus::Ok);
          break;
        case Way::Signal:  // the process ends after it: no flush follows
          AppendEach(output, bytes.substr(0, kBlock + 10));
          output.FlushFromSignal();
          break;
      }
      if (way != Way::Signal) {
        EXPECT_EQ(output.Flush(), WriteStatus::Ok);
      }
      EXPECT_EQ(output.LastError(), 0);
    }
    const std::string& received = socket.Received();
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
    // The socket takes datagrams of a little less than 8 KiB: the bytes go
    // in datagrams of at least half that, not one per byte or per attempt.
    EXPECT_LE(socket.Datagrams(), expected.size() / 4080 + 4) << socket.Datagrams();
    EXPECT_GE(socket.Datagrams(), expected.size() / 8192);
  }
}

// WriteFully, for a run of its own, splits a refused datagram too; a socket
// that refuses even one byte is a failed write with its error.
TEST(OutputChannel, WriteFullySplitsARefusedDatagram) {
  const std::string bytes = Pattern(100000);
  SmallDatagrams socket(bytes.size());
  int error = 0;
  EXPECT_EQ(WriteFully(socket.Fd(), bytes.data(), bytes.size(), &error), WriteStatus::Ok);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(socket.Received() == bytes);
}

}  // namespace
}  // namespace valscope
