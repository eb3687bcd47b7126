/*
 * Checks LinuxPlatform on plain file descriptors, with no terminal: handle types, reads and
 * writes, the start image, signal settings and the ways the process ends. The fixture makes one
 * pipe for each standard stream; Options() hands the platform its ends, while the test feeds bytes
 * through Input() and drains them through Output(). Cases that end the process run in a child
 * sharing these pipes, so the test can still read what the child wrote.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/LinuxPlatform.h"

namespace valscope {
namespace {

// Standard input and output are pipes; the process has no terminal.
class LinuxHandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(in_), 0);
    ASSERT_EQ(pipe(out_), 0);
    // Output() reads until nothing is left. The write end stays open in the test, so a blocking
    // read on the empty pipe would hang.
    fcntl(out_[0], F_SETFL, O_NONBLOCK);
  }
  void TearDown() override {
    // A test that closes an end early sets it to -1, so that this close fails harmlessly instead
    // of hitting a descriptor number reused since.
    for (int fd : {in_[0], in_[1], out_[0], out_[1]}) close(fd);
  }
  LinuxPlatformOptions Options(bool handleSignals = false) const {
    LinuxPlatformOptions options;
    options.terminalPath = nullptr;
    options.standardInput = in_[0];
    options.standardOutput = out_[1];
    options.handleSignals = handleSignals;
    return options;
  }
  std::string Output() {
    std::string bytes;
    char chunk[256];
    // An empty pipe gives -1 here and one without writers gives 0; both end the loop. The bytes
    // are consumed, so a second call returns only what came after the first.
    for (ssize_t n; (n = read(out_[0], chunk, sizeof chunk)) > 0;) bytes.append(chunk, n);
    return bytes;
  }
  void Input(const std::string& bytes) {
    ASSERT_EQ(write(in_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int in_[2] = {-1, -1};
  int out_[2] = {-1, -1};
};

TEST_F(LinuxHandlesTest, HandleTypesOfFilesPipesAndDevices) {
  LinuxPlatform platform(Options());
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const int null = open("/dev/null", O_RDWR);
  const int zero = open("/dev/zero", O_RDONLY);
  struct Case {
    int fd;
    std::uint16_t type, attr;
  };
  // A pipe's write end and a socket both count as pipes, and of the two devices only /dev/null
  // carries an attribute.
  const Case cases[] = {
      {fileno(file), HANDTYPE_FILE, 0}, {in_[1], HANDTYPE_PIPE, 0},
      {sockets[0], HANDTYPE_PIPE, 0},   {null, HANDTYPE_DEVICE, DEVATTR_NUL},
      {zero, HANDTYPE_DEVICE, 0},
  };
  for (const Case& c : cases) {
    // Starting from 99 shows that the call stores both results, since an attribute left at zero
    // would pass unnoticed.
    std::uint16_t type = 99, attr = 99;
    EXPECT_EQ(platform.DosQHandType(static_cast<std::uint16_t>(c.fd), type, attr), NO_ERROR);
    EXPECT_EQ(type, c.type) << "fd " << c.fd;
    EXPECT_EQ(attr, c.attr) << "fd " << c.fd;
  }
  std::uint16_t type = 0, attr = 0;
  EXPECT_EQ(platform.DosQHandType(0, type, attr), NO_ERROR);  // handle 0 is the input pipe
  EXPECT_EQ(type, HANDTYPE_PIPE);
  EXPECT_EQ(platform.DosQHandType(999, type, attr), 6);  // not open: invalid handle
  for (int fd : {sockets[0], sockets[1], null, zero}) close(fd);
  std::fclose(file);
}

TEST_F(LinuxHandlesTest, OutputReachesThePipeBeforeTheProgramWaitsOrSleeps) {
  LinuxPlatform platform(Options());
  std::uint16_t written = 0;
  EXPECT_EQ(platform.DosWrite(1, "ab\r\n", 4, written), NO_ERROR);
  EXPECT_EQ(written, 4);
  platform.DosSleep(0);
  EXPECT_EQ(Output(), "ab\r\n");
  platform.DosWrite(1, "\0c", 2, written);  // the bytes exactly as given
  // The byte must be in the pipe before DosRead, which would otherwise wait for input that nobody
  // sends.
  Input("x");
  char byte = 0;
  std::uint16_t read = 0;
  platform.DosRead(0, &byte, 1, read);
  // The length is given because a string built from the bare literal would stop at its leading
  // zero byte.
  EXPECT_EQ(Output(), std::string("\0c", 2));
}

TEST_F(LinuxHandlesTest, InputIsReadByteByByteUntilItsEnd) {
  LinuxPlatform platform(Options());
  Input("ok");
  // With the last write end closed, the read after "ok" finds the end of the input instead of
  // blocking.
  close(in_[1]);
  in_[1] = -1;
  std::string got;
  char byte = 0;
  std::uint16_t read = 0;
  while (platform.DosRead(0, &byte, 1, read) == NO_ERROR && read == 1) got += byte;
  EXPECT_EQ(got, "ok");
  EXPECT_EQ(read, 0);
  EXPECT_EQ(platform.DosRead(0, &byte, 1, read), NO_ERROR);  // the end stays the end
  EXPECT_EQ(read, 0);
}

TEST_F(LinuxHandlesTest, FailedReadCountsAsTheEnd) {
  LinuxPlatformOptions options = Options();
  options.standardInput = out_[1];  // a write end cannot be read
  LinuxPlatform platform(options);
  char byte = 0;
  // The nonzero start proves that a failed read sets the count to 0 itself.
  std::uint16_t read = 7;
  EXPECT_NE(platform.DosRead(0, &byte, 1, read), NO_ERROR);
  EXPECT_EQ(read, 0);
}

TEST_F(LinuxHandlesTest, WithoutTerminalTheScreenAndKeyboardAreRefused) {
  LinuxPlatform platform(Options());
  VIOMODEINFO mode;
  EXPECT_EQ(platform.VioGetMode(mode, 0), ERROR_VIO_DETACHED);
  KBDKEYINFO key;
  EXPECT_NE(platform.KbdCharIn(key, 1, 0), NO_ERROR);
  EXPECT_NE(platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0), NO_ERROR);
  std::uint16_t handle = 0, action = 0;
  EXPECT_NE(platform.DosOpen("KBD$", handle, action, 1, 0x60C0), NO_ERROR);
  EXPECT_EQ(platform.DosBeep(800, 250), NO_ERROR);  // no terminal: no sound, no wait
  platform.DosSleep(0);
  EXPECT_EQ(Output(), "");
}

TEST_F(LinuxHandlesTest, EnvironmentBlockAndDataArea) {
  setenv("VALSCOPE_HANDLES_TEST", "a=b", 1);
  LinuxPlatform platform(Options());
  const ProcessImage image = platform.StartInfo();
  unsetenv("VALSCOPE_HANDLES_TEST");
  // The 27 bytes are the 25 characters of the entry and a zero on each side, so the match is one
  // whole string, its value keeping the second equals sign.
  EXPECT_NE(image.environment.find(std::string("\0VALSCOPE_HANDLES_TEST=a=b\0", 27)),
            std::string::npos);
  // The strings end with an empty one, right before the command line.
  std::size_t pos = 0;
  while (image.environment[pos] != '\0') pos = image.environment.find('\0', pos) + 1;
  // pos stands on the zero of the empty string. For a block "A=1\0\0" it goes from 0 to 4, and the
  // command line starts at 5.
  EXPECT_EQ(image.commandLineOffset, pos + 1);
  EXPECT_EQ(image.environment.substr(image.commandLineOffset), std::string(2, '\0'));
  EXPECT_EQ(image.dataAreaSize, 5088u);
  EXPECT_EQ(image.stackTop, 5088u);
  // The stack lies at the top of the data area: 5088 - 3040 leaves 2048 bytes.
  EXPECT_EQ(image.stackLimit, 3040u);
}

TEST_F(LinuxHandlesTest, CtrlCAndCtrlBreakBecomeIgnoredSignals) {
  struct sigaction savedInt {
  }, savedQuit{}, now{};
  // Signal dispositions belong to the whole process, so they are saved here and put back at the
  // end for the tests that follow.
  sigaction(SIGINT, nullptr, &savedInt);
  sigaction(SIGQUIT, nullptr, &savedQuit);
  LinuxPlatform platform(Options());
  EXPECT_EQ(platform.DosSetSigHandler(1, 1), NO_ERROR);
  EXPECT_EQ(platform.DosSetSigHandler(4, 1), NO_ERROR);
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGINT, &savedInt, nullptr);
  sigaction(SIGQUIT, &savedQuit, nullptr);
}

using LinuxHandlesDeathTest = LinuxHandlesTest;

TEST_F(LinuxHandlesDeathTest, ExitFlushesAndKeepsTheLowByteOfTheCode) {
  EXPECT_EXIT(
      {
        LinuxPlatform platform(Options(true));
        std::uint16_t written = 0;
        platform.DosWrite(1, "bye", 3, written);
        platform.DosExit(1, 0x1234);
      },
      ::testing::ExitedWithCode(0x34), "");
  // The child neither slept nor read after writing, so these bytes came out through DosExit.
  EXPECT_EQ(Output(), "bye");
}

TEST_F(LinuxHandlesDeathTest, WritingToAPipeNobodyReadsEndsLikeAUnixTool) {
  // Closed before the child starts, so that no process holds a read end; one left open in the test
  // would let the write succeed. Exit code 0 in the child would mean that it outlived the write.
  close(out_[0]);
  out_[0] = -1;
  EXPECT_EXIT(
      {
        LinuxPlatform platform(Options(true));
        std::uint16_t written = 0;
        platform.DosWrite(1, "lost", 4, written);
        platform.DosSleep(0);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGPIPE), "");
}

// Started with SIGPIPE ignored (by a supervisor, a language run time, trap ''
// PIPE), the program takes a closed pipe as the failed write it then is: one
// line on standard error and exit code 1, as a Unix tool does.
TEST_F(LinuxHandlesDeathTest, AClosedPipeWithSigpipeIgnoredIsAFailedWrite) {
  close(out_[0]);
  out_[0] = -1;
  // SIGPIPE is ignored only inside the child and before the platform is built, as if inherited at
  // the start. The anchored pattern allows nothing else on standard error.
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_IGN);
        LinuxPlatform platform(Options(true));
        std::uint16_t written = 0;
        platform.DosWrite(1, "lost", 4, written);
        platform.DosSleep(0);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(1), "^valscope: write error: Broken pipe\n$");
}

}  // namespace
}  // namespace valscope
