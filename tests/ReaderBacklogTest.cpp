// What the reader of standard output has not read yet is measured on a pipe
// and a stream socket only: the bytes that the peer of a socket sent to the
// program never count, and a datagram socket or a file is not measured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/posix/ReaderBacklog.h"
#include "tests/support/ProcessRunner.h"

namespace valscope {
namespace {

using test::Fd;

// Two connected ends: the program writes into the first, its reader reads
// from the second.
struct Ends {
  Fd program;
  Fd reader;
};

Ends Connected(int domain, int type) {
  int ends[2] = {-1, -1};
  if (domain == 0) {
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    return {Fd(ends[1]), Fd(ends[0])};
  }
  EXPECT_EQ(socketpair(domain, type | SOCK_CLOEXEC, 0, ends), 0);
  return {Fd(ends[0]), Fd(ends[1])};
}

void Send(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void ReadAll(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  ASSERT_EQ(read(fd, bytes.data(), size), static_cast<ssize_t>(size));
}

TEST(ReaderBacklog, APipeAndAStreamSocketCountWhatTheReaderHasNotRead) {
  struct Case {
    const char* name;
    int domain;  // 0: a pipe
    int type;
  };
  for (const Case c : {Case{"pipe", 0, 0}, Case{"stream socket", AF_UNIX, SOCK_STREAM}}) {
    SCOPED_TRACE(c.name);
    const Ends ends = Connected(c.domain, c.type);
    if (c.domain != 0) Send(ends.reader.get(), std::string(300, 'k'));  // never read
    const ReaderBacklog backlog(ends.program.get());
    EXPECT_EQ(backlog.Unread(), 0) << "the peer's own bytes are no backlog";
    Send(ends.program.get(), "Value ");
    ASSERT_TRUE(backlog.Unread().has_value());
    EXPECT_GT(*backlog.Unread(), 0);
    ReadAll(ends.reader.get(), 6);
    EXPECT_EQ(backlog.Unread(), 0);
  }
}

TEST(ReaderBacklog, DatagramSocketsFilesAndDevicesAreNotMeasured) {
  const Ends datagrams = Connected(AF_UNIX, SOCK_DGRAM);
  Send(datagrams.reader.get(), "sent to the program");
  const Fd file = test::MakeTempFile("bytes");
  const Fd null(open("/dev/null", O_WRONLY | O_CLOEXEC));
  for (const int fd : {datagrams.program.get(), file.get(), null.get(), -1}) {
    SCOPED_TRACE(fd);
    const ReaderBacklog backlog(fd);
    EXPECT_EQ(backlog.Unread(), std::nullopt);
  }
}

}  // namespace
}  // namespace valscope
