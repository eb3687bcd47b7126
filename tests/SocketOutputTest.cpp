// The built program with standard output a socket, as users meet it: a
// datagram socket carries a long batch run's output byte for byte as a file
// receives it, and a stream socket whose peer has sent bytes that the
// program never reads holds no line up at the terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/AnsweringPty.h"

namespace valscope::test {
namespace {

// Two connected sockets: the program's standard output and its reader.
struct SocketEnds {
  Fd program;
  Fd reader;
};

SocketEnds Connected(int type) {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, ends), 0);
  return {Fd(ends[0]), Fd(ends[1])};
}

// Entries of every kind the scanner takes, and some it refuses, one a line.
std::string ManyEntries(int count) {
  std::string input;
  for (int i = 1; i <= count; ++i) {
    if (i % 7 == 0) {
      input += "&H" + std::to_string(i % 10000 + 1) + "&\n";
    } else if (i % 11 == 0) {
      input += std::to_string(i) + "x\n";
    } else {
      input += (i % 5 == 0 ? "-" : "") + std::to_string(i) + "\n";
    }
  }
  return input + "0\n";
}

// Every datagram that comes in until the child has ended and none is left.
std::string ReceiveUntilEnd(int socket, pid_t child, ExitStatus& status) {
  std::string received;
  std::string datagram(std::size_t{1} << 20, '\0');
  const Clock::time_point deadline = Clock::now() + kChildTimeLimit;
  bool ended = false;
  while (Clock::now() < deadline) {
    const ssize_t n = ::recv(socket, datagram.data(), datagram.size(), MSG_DONTWAIT);
    if (n > 0) {
      received.append(datagram, 0, static_cast<std::size_t>(n));
      continue;
    }
    if (ended) break;  // it wrote everything before it ended
    int raw = 0;
    if (::waitpid(child, &raw, WNOHANG) == child) {
      ended = true;
      if (WIFEXITED(raw)) status.code = WEXITSTATUS(raw);
      if (WIFSIGNALED(raw)) status.signal = WTERMSIG(raw);
      continue;
    }
    pollfd p{socket, POLLIN, 0};
    ::poll(&p, 1, 20);
  }
  if (!ended) status = Reap(child, Clock::now());
  return received;
}

// The block of standard output is larger than a datagram the socket takes:
// every byte still arrives, in order, as `cat` delivers it.
TEST(SocketOutput, ADatagramSocketCarriesTwoMillionLinesAsAFileDoes) {
  RunRequest request;
  request.input = ManyEntries(2000000);
  request.inputKind = InputKind::File;
  request.outputKind = OutputKind::File;
  const RunResult toFile = RunChild(kProgram, request);
  ASSERT_EQ(toFile.status.code, 0) << toFile.errors;
  ASSERT_GT(toFile.output.size(), std::size_t{100} << 20);

  SocketEnds socket = Connected(SOCK_DGRAM);
  const Fd input = MakeTempFile(request.input);
  Pipe errors = MakePipe();
  const ChildSetup setup{kProgram,
                         {},
                         request.environment,
                         {{0, input.get()}, {1, socket.program.get()}, {2, errors.write.get()}}};
  const pid_t child = Spawn(setup);
  ASSERT_GT(child, 0);
  socket.program.Close();
  errors.write.Close();
  ExitStatus status;
  const std::string received = ReceiveUntilEnd(socket.reader.get(), child, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(status.signal, 0);
  EXPECT_EQ(ReadRest(errors.read.get()), "");
  EXPECT_EQ(received.size(), toFile.output.size());
  EXPECT_TRUE(received == toFile.output) << "the bytes differ";
}

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The keyboard at the terminal, standard output a stream socket to a reader
// that reads at once, whose side has sent bytes the program never reads
// (its own output's channel back). Before each line is read the program
// lets the reader read what it wrote, then asks where the terminal's cursor
// is: twenty entries take no wait of a fifth of a second each for the
// peer's bytes.
TEST(SocketOutput, AStreamSocketsIncomingBytesHoldNoLineUp) {
  AnsweringPty pty(QuestionAnswers{.keyboard = kNoEnhancement});
  ASSERT_TRUE(pty.IsOpen());
  SocketEnds socket = Connected(SOCK_STREAM);
  const std::string unread(300, 'k');
  ASSERT_EQ(::write(socket.reader.get(), unread.data(), unread.size()),
            static_cast<ssize_t>(unread.size()));
  std::string received;
  std::thread reader([&] { received = ReadRest(socket.reader.get()); });
  ChildSetup setup{kProgram,
                   {},
                   TerminalEnvironment("xterm-256color"),
                   {{0, pty.Slave()}, {1, socket.program.get()}, {2, pty.Slave()}}};
  const bool started = pty.Start(setup);
  socket.program.Close();
  if (started && pty.WaitForKeyWait()) {
    const std::size_t asked = CountOf(pty.Output(), kCursorQuestion);
    const Clock::time_point first = Clock::now();
    for (std::size_t i = 1; i <= 20; ++i) {
      pty.Type(std::to_string(i) + "\r");
      EXPECT_TRUE(pty.WaitFor([&](const std::string& out) {
        return CountOf(out, kCursorQuestion) == asked + i;
      })) << i;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first);
    pty.Type("0\r");
    const ExitStatus status = pty.Finish();
    EXPECT_EQ(status.code, 0);
    EXPECT_LT(took.count(), 2000) << "the lines waited for the peer's bytes to be read";
  }
  reader.join();
  ASSERT_TRUE(started);
  EXPECT_NE(received.find("Value 20\r\n 20      0 K : 20      0 M : 20     14\r\n"),
            std::string::npos)
      << received;
  EXPECT_TRUE(received.ends_with("Value 0\r\n")) << received;
}

}  // namespace
}  // namespace valscope::test
