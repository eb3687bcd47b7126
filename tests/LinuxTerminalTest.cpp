// The Linux platform on a pseudo-terminal: the test holds the master side
// and plays the user and the terminal emulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/linux/LinuxPlatform.h"
#include "platform/os2/KeyCodes.h"

namespace valscope {
namespace {

// xterm-256color's sequences.
const std::string kOff = "\x1b(B\x1b[m";           // default colours
const std::string kNormal = "\x1b[?12l\x1b[?25h";  // the cursor shown, its style left alone
// The keyboard question, between saving and restoring the cursor.
const std::string kKeyboardQuestion =
    "\x1b"
    "7\x1b[?u\x1b[c\x1b"
    "8";
const std::string kHide = "\x1b[?25l";
// The start of the row below: cr and cud1, a line feed that the terminal's
// output settings here send as CR LF.
const std::string kNextRow = "\r\r\n";
std::string At(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

class LinuxTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      GTEST_SKIP() << "no pseudo-terminal";
    }
    slaveName_ = ptsname(master_);
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
    SetSize(100, 30);
    ASSERT_EQ(pipe(out_), 0);
  }
  void TearDown() override {
    for (int fd : {master_, slave_, out_[0], out_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  void SetSize(unsigned short columns, unsigned short rows) {
    winsize size{rows, columns, 0, 0};
    ioctl(master_, TIOCSWINSZ, &size);
  }
  // The terminal as standard input (as at an interactive prompt), standard
  // output a pipe; the terminal type xterm-256color.
  LinuxPlatformOptions Options(bool handleSignals = false) const {
    LinuxPlatformOptions options;
    options.terminalPath = slaveName_.c_str();
    options.terminalType = "xterm-256color";
    options.standardInput = slave_;
    options.standardOutput = out_[1];
    options.handleSignals = handleSignals;
    return options;
  }
  // Both standard handles pipes: a batch run.
  LinuxPlatformOptions BatchOptions(bool handleSignals = false) const {
    LinuxPlatformOptions options = Options(handleSignals);
    options.standardInput = out_[0];
    return options;
  }
  // Types at the terminal.
  void Type(const std::string& bytes) const {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the program has written to the terminal, once it has stopped coming.
  std::string Shown() const {
    std::string bytes;
    char chunk[512];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 100) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, n);
    }
    return bytes;
  }
  // What the program writes to the terminal, until the text has come (or two
  // seconds have passed).
  std::string ShownUntil(const std::string& text) const {
    std::string bytes;
    char chunk[512];
    pollfd p{master_, POLLIN, 0};
    while (bytes.find(text) == std::string::npos && poll(&p, 1, 2000) > 0) {
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.append(chunk, n);
    }
    return bytes;
  }
  // Answers the cursor position query, as a terminal does, once it arrives;
  // what the program had sent by then goes to seen.
  std::thread AnswerCursorQuery(const std::string& answer, std::string& seen) const {
    return AnswerQuery("\x1b[6n", answer, seen);
  }
  std::thread AnswerQuery(const std::string& query, const std::string& answer,
                          std::string& seen) const {
    return std::thread([this, query, answer, &seen] {
      char chunk[64];
      pollfd p{master_, POLLIN, 0};
      while (seen.find(query) == std::string::npos && poll(&p, 1, 2000) > 0) {
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) return;
        seen.append(chunk, n);
      }
      Type(answer);
    });
  }
  void WaitForInput() const {
    pollfd p{slave_, POLLIN, 0};
    poll(&p, 1, 2000);
  }
  termios Settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  // Until the count of bytes typed and not read is there (whole lines in
  // the line mode).
  bool PollUntilQueued(int count) const {
    for (int tries = 0; tries < 200; ++tries) {
      int queued = 0;
      ioctl(slave_, FIONREAD, &queued);
      if (queued >= count) return true;
      usleep(5000);
    }
    return false;
  }
  static bool SameAs(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag;
  }
  bool IsOriginal(const termios& now) const {
    return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
           now.c_lflag == original_.c_lflag && now.c_cflag == original_.c_cflag;
  }
  // Runs the body in a child process and returns its wait status.
  template <typename Body>
  int InChild(Body body) const {
    const pid_t child = fork();
    if (child == 0) {
      close(master_);
      body();
      std::_Exit(99);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
  termios original_{};
  int out_[2] = {-1, -1};
};

TEST_F(LinuxTerminalTest, ModeIsTheTerminalSizeInAColourTextMode) {
  LinuxPlatform platform(Options());
  VIOMODEINFO mode;
  ASSERT_EQ(platform.VioGetMode(mode, 0), NO_ERROR);
  EXPECT_EQ(mode.col, 100);
  EXPECT_EQ(mode.row, 30);
  EXPECT_EQ(mode.fbType, 1);
  EXPECT_EQ(mode.color, 4);
  EXPECT_EQ(mode.hres, 800);
  EXPECT_EQ(mode.vres, 480);
  VIOCONFIGINFO config;
  ASSERT_EQ(platform.VioGetConfig(0, config, 0), NO_ERROR);
  EXPECT_EQ(config.adapter, 3);
  EXPECT_EQ(config.display, 4);

  SetSize(0, 0);
  LinuxPlatform unsized(Options());
  ASSERT_EQ(unsized.VioGetMode(mode, 0), NO_ERROR);
  EXPECT_EQ(mode.col, 80);
  EXPECT_EQ(mode.row, 25);
}

TEST_F(LinuxTerminalTest, BinaryModeIsRawAndTheSettingsComeBack) {
  {
    LinuxPlatform platform(Options());
    ASSERT_EQ(platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0), NO_ERROR);
    const termios raw = Settings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_oflag, original_.c_oflag);  // output processing stays
  }
  EXPECT_TRUE(IsOriginal(Settings()));
}

// Raw mode sends a line feed as one byte, without the carriage return that
// the found settings add, unless standard output's reader may write to the
// terminal meanwhile (its line ends must keep their carriage return); the
// found settings come back either way.
TEST_F(LinuxTerminalTest, RawModeLineFeedsAreOneByteUnlessOthersWrite) {
  ASSERT_NE(original_.c_oflag & ONLCR, 0u) << "a new pseudo-terminal adds the carriage return";
  struct Case {
    const char* name;
    bool outputToTheTerminal;
    tcflag_t rawOutputFlags;
  };
  const Case cases[] = {
      {"standard output the terminal", true, original_.c_oflag & ~static_cast<tcflag_t>(ONLCR)},
      {"standard output a pipe", false, original_.c_oflag},
  };
  for (const Case& c : cases) {
    {
      LinuxPlatformOptions options = Options();
      if (c.outputToTheTerminal) options.standardOutput = slave_;
      LinuxPlatform platform(options);
      ASSERT_EQ(platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0), NO_ERROR);
      EXPECT_EQ(Settings().c_oflag, c.rawOutputFlags) << c.name;
    }
    EXPECT_TRUE(IsOriginal(Settings())) << c.name;
  }
}

TEST_F(LinuxTerminalTest, TypedBytesBecomeKeys) {
  LinuxPlatform platform(Options());
  platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
  Type(std::string("a\x7f\x03\0", 4));
  const std::pair<std::uint8_t, std::uint8_t> expected[] = {
      {'a', SCAN_A}, {8, SCAN_BACKSPACE}, {3, SCAN_C}, {0, SCAN_2}};
  for (const auto& [chChar, chScan] : expected) {
    KBDKEYINFO key;
    ASSERT_EQ(platform.KbdCharIn(key, 0, 0), NO_ERROR);
    EXPECT_EQ(key.chChar, chChar);
    EXPECT_EQ(key.chScan, chScan);
    EXPECT_EQ(key.fbStatus, KEY_STATUS_FINAL);
  }
  KBDKEYINFO none;
  none.fbStatus = KEY_STATUS_FINAL;
  EXPECT_EQ(platform.KbdCharIn(none, 1, 0), NO_ERROR);
  EXPECT_EQ(none.fbStatus, 0);
}

TEST_F(LinuxTerminalTest, FlushingTheKeyboardDropsTypedKeys) {
  LinuxPlatform platform(Options());
  platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
  Type("abc");
  WaitForInput();
  EXPECT_EQ(platform.KbdFlushBuffer(0), NO_ERROR);
  KBDKEYINFO key;
  platform.KbdCharIn(key, 1, 0);
  EXPECT_EQ(key.fbStatus, 0);
}

// Sequences are whole keys; ESC alone is the Esc key once the short wait for
// the rest of a sequence has passed, and a look without waiting finds no key
// while the ESC is held.
TEST_F(LinuxTerminalTest, TerminalSequencesBecomeKeysAndEscAloneWaits) {
  struct Case {
    std::string typed;
    std::uint8_t chChar, chScan;
  };
  const Case cases[] = {
      {"\x1b[1;5D", KEY_CHAR_EXTENDED, SCAN_CTRL_LEFT},
      {"\x1b[3~", KEY_CHAR_EXTENDED, SCAN_DEL},
      {"\x1bOP", KEY_CHAR_EXTENDED, SCAN_F1},
      {"\x1bq", KEY_CHAR_EXTENDED, SCAN_Q},  // Alt+Q
      {"\x1b", 27, SCAN_ESC},
      {"\x1b[99;99~z", 'z', SCAN_Z},  // an unknown sequence is dropped whole
  };
  LinuxPlatform platform(Options());
  platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    Type(c.typed);
    if (c.typed == "\x1b") {
      WaitForInput();
      KBDKEYINFO none;
      platform.KbdCharIn(none, 1, 0);
      EXPECT_EQ(none.fbStatus, 0);
    }
    KBDKEYINFO key;
    ASSERT_EQ(platform.KbdCharIn(key, 0, 0), NO_ERROR);
    EXPECT_EQ(key.chChar, c.chChar);
    EXPECT_EQ(key.chScan, c.chScan);
  }
  KBDKEYINFO none;
  platform.KbdCharIn(none, 1, 0);
  EXPECT_EQ(none.fbStatus, 0) << "nothing of a sequence is left as a key";
}

// A terminal that offers the keyboard enhancement has it turned on at binary
// mode and off again at the end; keys typed while it answers are kept.
TEST_F(LinuxTerminalTest, OfferedKeyboardEnhancementIsTurnedOnAndOff) {
  std::string seen;
  {
    LinuxPlatform platform(Options());
    std::thread terminal = AnswerQuery(kKeyboardQuestion,
                                       "a\x1b[?0u"
                                       "b\x1b[?62;22c",
                                       seen);
    ASSERT_EQ(platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0), NO_ERROR);
    terminal.join();
    EXPECT_EQ(seen, kKeyboardQuestion);
    EXPECT_EQ(Shown(), "\x1b[>1u");
    Type("\x1b[27uc");  // Esc as the enhancement sends it, then c
    const std::pair<std::uint8_t, std::uint8_t> expected[] = {
        {'a', SCAN_A}, {'b', SCAN_B}, {27, SCAN_ESC}, {'c', SCAN_C}};
    for (const auto& [chChar, chScan] : expected) {
      KBDKEYINFO key;
      ASSERT_EQ(platform.KbdCharIn(key, 0, 0), NO_ERROR);
      EXPECT_EQ(key.chChar, chChar);
      EXPECT_EQ(key.chScan, chScan);
    }
  }
  EXPECT_TRUE(Shown().ends_with("\x1b[<u"));
  EXPECT_TRUE(IsOriginal(Settings()));
}

TEST_F(LinuxTerminalTest, KeyboardEnhancementIsNotTurnedOnWhenNotOffered) {
  std::string seen;
  {
    LinuxPlatform platform(Options());
    std::thread terminal = AnswerQuery(kKeyboardQuestion, "\x1b[?1;2c", seen);
    ASSERT_EQ(platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0), NO_ERROR);
    terminal.join();
  }
  EXPECT_EQ(Shown().find("\x1b[>"), std::string::npos);
  EXPECT_EQ(Shown().find("\x1b[<u"), std::string::npos);
}

// SIGTSTP gives the terminal back before the process stops: settings, cursor,
// colours, scroll region and the keyboard enhancement. SIGCONT takes it again
// and draws the whole screen anew, the wait for a key goes on, and the next
// scroll sets its region again.
TEST_F(LinuxTerminalTest, StopGivesTheTerminalBackAndContinueDrawsTheScreenAgain) {
  const std::uint8_t blank[] = {' ', 7};
  const pid_t child = fork();
  if (child == 0) {
    close(master_);
    setpgid(0, 0);  // a group of its own with a parent outside: SIGTSTP stops it
    LinuxPlatform platform(Options(true));
    platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
    const std::uint8_t text[] = {'Z'};
    platform.VioWrtCharStrAtt(text, 1, 0, 0, 0x1F, 0);
    platform.VioScrollUp(1, 0, 28, 99, 1, blank, 0);
    platform.VioSetCurType(VIOCURSORINFO{7, 7, 0, 0xFFFF}, 0);
    KBDKEYINFO key;
    platform.KbdCharIn(key, 0, 0);
    platform.VioScrollUp(1, 0, 28, 99, 1, blank, 0);
    platform.DosExit(1, key.chChar);
  }
  std::string seen;
  AnswerQuery(kKeyboardQuestion, "\x1b[?0u\x1b[?62c", seen).join();
  ASSERT_NE(ShownUntil("\x1b[?25l").find('Z'), std::string::npos);

  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
  EXPECT_TRUE(IsOriginal(Settings()));
  // Given back as at the end: colours, the cursor visible on an empty row
  // below the text, the enhancement off.
  const std::string stopped = Shown();
  EXPECT_EQ(stopped, kOff + kNextRow + "\x1b[K" + kNormal + "\x1b[<u");

  kill(child, SIGCONT);
  const std::string drawn = ShownUntil(kHide);
  EXPECT_EQ((Settings().c_lflag & (ICANON | ECHO)), 0u) << "raw mode again";
  // The terminal does not answer where its cursor is now: what the window
  // shows moves up into the scrollback (line feeds on its last row, never a
  // clear) and the screen is drawn anew below it.
  const std::size_t push = drawn.find("\x1b[>1u");
  const std::size_t feeds = drawn.find(At(29, 0) + "\r\n\r\n\r\n");
  const std::size_t cell = drawn.find(kOff + "\x1b[97m\x1b[44mZ");
  EXPECT_NE(push, std::string::npos);
  EXPECT_NE(feeds, std::string::npos) << drawn;
  EXPECT_EQ(drawn.find("\x1b[2J"), std::string::npos);
  EXPECT_LT(feeds, cell);
  EXPECT_LT(cell, drawn.find(kHide));
  Type("x");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'x');
  const std::string ending = Shown();
  EXPECT_TRUE(ending.ends_with("\x1b[K" + kNormal + "\x1b[<u")) << ending;
}

// Waits up to the limit for the child to stop or end; true when it stopped.
bool StopsWithin(pid_t child, int limitMs, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  do {
    if (waitpid(child, &status, WUNTRACED | WNOHANG) == child) return WIFSTOPPED(status);
    usleep(5000);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// A stop asked for while the program waits (a sleep; a read of standard
// input from a pipe that has nothing yet) is taken at once: the terminal is
// given back and the process stops by SIGTSTP. A run that has not taken the
// terminal stops at once too and writes nothing to it. After SIGCONT the
// wait goes on to its end.
TEST_F(LinuxTerminalTest, StopInAWaitIsTakenAtOnce) {
  struct Case {
    const char* name;
    bool draws;   // standard output is the terminal, and a cell is drawn first
    bool sleeps;  // else it reads a byte from the pipe
    int exitCode;
  };
  // Long enough for a loaded machine to send the stop and see it taken.
  constexpr int kSleepMs = 3000;
  const Case cases[] = {
      {"a sleep after drawing", true, true, 'S'},
      {"a read of a pipe after drawing", true, false, '7'},
      {"a read of a pipe, the terminal left alone", false, false, '7'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int in[2];
    int ready[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(master_);
      close(in[1]);
      setpgid(0, 0);  // a group of its own with a parent outside: SIGTSTP stops it
      LinuxPlatformOptions options = Options(true);
      options.standardInput = in[0];
      options.standardOutput = c.draws ? slave_ : out_[1];
      LinuxPlatform platform(options);
      if (write(ready[1], "r", 1) != 1) std::_Exit(98);  // the handlers are in place
      std::uint16_t written = 0;
      if (c.draws) platform.DosWrite(STDOUT_HANDLE, "Z", 1, written);
      if (c.sleeps) {
        platform.DosSleep(kSleepMs);
        platform.DosExit(1, 'S');
      }
      std::uint8_t byte = 0;
      std::uint16_t read = 0;
      platform.DosRead(STDIN_HANDLE, &byte, 1, read);
      platform.DosExit(1, byte);
    }
    close(in[0]);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    if (c.draws) {
      ASSERT_NE(ShownUntil("Z").find('Z'), std::string::npos);
    }
    kill(child, SIGTSTP);
    int status = 0;
    // Well before the sleep's end, which a stop taken only after the wait
    // would wait for; a read of the pipe never ends before the test writes.
    EXPECT_TRUE(StopsWithin(child, kSleepMs / 2, status));
    EXPECT_EQ(WSTOPSIG(status), SIGTSTP);
    EXPECT_TRUE(IsOriginal(Settings()));
    const std::string stopped = Shown();
    if (c.draws) {
      EXPECT_EQ(stopped, kNextRow + "\x1b[K") << "the cursor on an empty row below the cell";
    } else {
      EXPECT_EQ(stopped, "");
    }
    kill(child, SIGCONT);
    if (!c.sleeps) {
      ASSERT_EQ(write(in[1], "7", 1), 1);
    }
    close(in[1]);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    Shown();
  }
}

// SIGSTOP cannot be caught: the terminal stays as the program had it, and
// the shell may set its own mode meanwhile. After SIGCONT the program takes
// its mode again and goes on from where the terminal's cursor is then: it
// asks, and the wait for a key goes on.
TEST_F(LinuxTerminalTest, ContinueAfterAnUncaughtStopTakesTheModeAgain) {
  const pid_t child = fork();
  if (child == 0) {
    close(master_);
    setpgid(0, 0);
    LinuxPlatform platform(Options(true));
    platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
    const std::uint8_t text[] = {'Z'};
    platform.VioWrtCharStrAtt(text, 1, 0, 0, 0x1F, 0);
    KBDKEYINFO key;
    platform.KbdCharIn(key, 0, 0);
    platform.DosExit(1, key.chChar);
  }
  std::string seen;
  AnswerQuery("\x1b[?u\x1b[c", "\x1b[?62c", seen).join();
  ASSERT_NE(ShownUntil("Z").find('Z'), std::string::npos);
  kill(child, SIGSTOP);
  int status = 0;
  ASSERT_TRUE(StopsWithin(child, 10000, status));
  EXPECT_EQ((Settings().c_lflag & ICANON), 0u) << "left as it was";
  ASSERT_EQ(tcsetattr(slave_, TCSANOW, &original_), 0);  // the shell's own mode
  kill(child, SIGCONT);
  EXPECT_NE(ShownUntil("\x1b[6n").find("\x1b[6n"), std::string::npos) << "the cursor asked";
  EXPECT_EQ((Settings().c_lflag & (ICANON | ECHO)), 0u) << "raw mode again";
  Type("x");
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 'x');
}

TEST_F(LinuxTerminalTest, CursorPositionIsAskedOnceAndTypedBytesAreKept) {
  LinuxPlatform platform(Options());
  std::string seen;
  std::thread terminal = AnswerCursorQuery("q\x1b[7;12Rz", seen);
  std::uint16_t row = 0, column = 0;
  ASSERT_EQ(platform.VioGetCurPos(row, column, 0), NO_ERROR);
  terminal.join();
  EXPECT_EQ(seen, "\x1b[6n");  // the cursor stays where the answer found it
  EXPECT_EQ(row, 6);
  EXPECT_EQ(column, 11);
  // No echo from here on, so that a late answer is never shown.
  EXPECT_EQ(Settings().c_lflag & (ICANON | ECHO), 0u);
  platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
  for (std::uint8_t expected : {'q', 'z'}) {
    KBDKEYINFO key;
    platform.KbdCharIn(key, 1, 0);
    EXPECT_EQ(key.chChar, expected);
  }
  ASSERT_EQ(platform.VioSetCurPos(2, 3, 0), NO_ERROR);
  ASSERT_EQ(platform.VioGetCurPos(row, column, 0), NO_ERROR);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 3);
  const std::uint8_t text[] = {'k'};
  platform.VioWrtCharStrAtt(text, 1, 6, 11, 7, 0);  // where the terminal's cursor is
  platform.DosSleep(0);
  // The keyboard set-up's question, then no move before the k, no second query.
  EXPECT_EQ(Shown(), kKeyboardQuestion + kOff + "k" + At(2, 3));
}

// Keys typed before the program takes the terminal went through the line
// discipline under the shell's settings: where those turn CR into LF, each
// LF queued then is the Enter that was typed; a line not yet ended comes
// too. From the start-up question on the terminal reads as raw mode does:
// CR stays CR, LF is Ctrl+J, and Ctrl+S, Ctrl+Q, Ctrl+Z and Ctrl+C are keys.
TEST_F(LinuxTerminalTest, KeysTypedAheadArriveAsTyped) {
  struct Case {
    const char* name;
    bool mapsCrToLf;  // the settings found
    std::vector<std::pair<std::uint8_t, std::uint8_t>> typedAhead;
  };
  const std::pair<std::uint8_t, std::uint8_t> enter{'\r', SCAN_ENTER};
  const std::pair<std::uint8_t, std::uint8_t> ctrlJ{'\n', SCAN_J};
  const Case cases[] = {
      {"CrToLf", true, {{'2', SCAN_2}, enter, {'4', SCAN_4}, enter, {'1', SCAN_1}}},
      {"Unmapped", false, {{'2', SCAN_2}, enter, {'4', SCAN_4}, ctrlJ, {'1', SCAN_1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    termios found = original_;
    if (!c.mapsCrToLf) found.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &found), 0);
    Type("2\r4\n1");                  // the last line not ended
    ASSERT_TRUE(PollUntilQueued(4));  // the two ended lines
    Shown();                          // the echo
    {
      LinuxPlatform platform(Options());
      std::string seen;
      std::thread terminal = AnswerCursorQuery("\n\x13\x11\x1a\x03\r\x1b[7;12R", seen);
      std::uint16_t row = 0, column = 0;
      ASSERT_EQ(platform.VioGetCurPos(row, column, 0), NO_ERROR);
      terminal.join();
      EXPECT_EQ(row, 6);
      platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
      std::vector<std::pair<std::uint8_t, std::uint8_t>> expected = c.typedAhead;
      expected.insert(
          expected.end(),
          {ctrlJ, {0x13, SCAN_S}, {0x11, SCAN_Q}, {0x1A, SCAN_Z}, {0x03, SCAN_C}, enter});
      for (const auto& [chChar, chScan] : expected) {
        // A key the line discipline took would never come: looked for a
        // while, not waited for.
        KBDKEYINFO key;
        for (int tries = 0; tries < 100 && key.fbStatus == 0; ++tries) {
          ASSERT_EQ(platform.KbdCharIn(key, 1, 0), NO_ERROR);
          if (key.fbStatus == 0) usleep(5000);
        }
        ASSERT_NE(key.fbStatus, 0) << "a key is missing";
        EXPECT_EQ(key.chChar, chChar);
        EXPECT_EQ(key.chScan, chScan);
      }
      KBDKEYINFO none;
      platform.KbdCharIn(none, 1, 0);
      EXPECT_EQ(none.fbStatus, 0);
    }
    EXPECT_TRUE(SameAs(found, Settings())) << "the found settings back";
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &original_), 0);
    Shown();
  }
}

TEST_F(LinuxTerminalTest, SilentTerminalPutsTheCursorOnTheLastRow) {
  LinuxPlatform platform(Options());
  std::uint16_t row = 0, column = 9;
  ASSERT_EQ(platform.VioGetCurPos(row, column, 0), NO_ERROR);
  EXPECT_EQ(row, 29);
  EXPECT_EQ(column, 0);
}

TEST_F(LinuxTerminalTest, DrawingIsSentWithTheFinalCursorPosition) {
  LinuxPlatform platform(Options());
  const std::uint8_t text[] = {'H', 'i'};
  ASSERT_EQ(platform.VioWrtCharStrAtt(text, 2, 1, 2, 7, 0), NO_ERROR);
  platform.VioSetCurPos(5, 5, 0);
  platform.VioSetCurPos(3, 4, 0);
  EXPECT_NE(platform.VioSetCurPos(3, 100, 0), NO_ERROR);  // past the edge: refused
  EXPECT_NE(platform.VioWrtCharStrAtt(text, 2, 30, 0, 7, 0), NO_ERROR);
  platform.DosSleep(0);
  EXPECT_EQ(Shown(), At(1, 2) + kOff + "Hi" + At(3, 4));
}

TEST_F(LinuxTerminalTest, ConsoleWritesGoOnTheScreenAtTheCursor) {
  LinuxPlatformOptions options = Options();
  options.standardOutput = slave_;  // standard output is the terminal
  LinuxPlatform platform(options);
  std::uint16_t type = 0, attr = 0;
  ASSERT_EQ(platform.DosQHandType(1, type, attr), NO_ERROR);
  EXPECT_EQ(type, HANDTYPE_DEVICE);
  EXPECT_EQ(attr, DEVATTR_STDIN | DEVATTR_STDOUT);
  platform.VioSetCurPos(4, 0, 0);
  std::uint16_t written = 0;
  ASSERT_EQ(platform.DosWrite(1, "AB\r\n", 4, written), NO_ERROR);
  EXPECT_EQ(written, 4);
  platform.DosBeep(800, 1);
  EXPECT_EQ(Shown(), At(4, 0) + kOff + "AB\a" + kNextRow);
}

// Not an enhanced keyboard: the terminal's extended keys come with chChar 0,
// so 0xE0 and 0xF0 are characters.
TEST_F(LinuxTerminalTest, KeyboardDeviceReportsAStandardKeyboard) {
  LinuxPlatform platform(Options());
  std::uint16_t handle = 0, action = 0;
  ASSERT_EQ(platform.DosOpen("KBD$", handle, action, 1, 0x60C0), NO_ERROR);
  std::uint16_t data[3] = {0, 0, 0};
  const std::uint8_t parm = 0;
  EXPECT_EQ(platform.DosDevIOCtl(data, 6, &parm, 0x77, 4, handle), NO_ERROR);
  EXPECT_EQ(data[0], 0);
  EXPECT_NE(platform.DosDevIOCtl(data, 6, &parm, 0x78, 4, handle), NO_ERROR);
  EXPECT_EQ(platform.DosClose(handle), NO_ERROR);
  EXPECT_NE(platform.DosDevIOCtl(data, 6, &parm, 0x77, 4, handle), NO_ERROR);
}

// The end gives back what the drawing changed: colours, the scroll region
// that a scroll has left set, the cursor hidden; the cursor goes to the start
// of an empty row below the text.
TEST_F(LinuxTerminalTest, ExitGivesTheTerminalBack) {
  struct Case {
    bool scrolled;
    std::string ending;
  };
  const Case cases[] = {
      {false, kOff + kNextRow + "\x1b[K" + kNormal},
      {true, kOff + kNextRow + "\x1b[K" + kNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scrolled ? "scrolled" : "not scrolled");
    const int status = InChild([this, &c] {
      LinuxPlatform platform(Options(true));
      platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
      const std::uint8_t blank[] = {' ', 7};
      if (c.scrolled) platform.VioScrollUp(0, 0, 28, 99, 1, blank, 0);
      const std::uint8_t text[] = {'Z'};
      platform.VioWrtCharStrAtt(text, 1, 0, 0, 0x1F, 0);
      platform.VioSetCurPos(0, 0, 0);
      platform.VioSetCurType(VIOCURSORINFO{7, 7, 0, 0xFFFF}, 0);
      platform.DosSleep(0);  // the terminal's cursor is hidden
      platform.DosExit(1, 7);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_TRUE(IsOriginal(Settings()));
    const std::string shown = Shown();
    EXPECT_NE(shown.find(kOff + "\x1b[97m\x1b[44mZ"), std::string::npos);
    EXPECT_EQ(shown.find("\x1b[1;29r"), std::string::npos) << "no scroll region";
    EXPECT_TRUE(shown.ends_with(kHide + c.ending)) << shown;
  }
}

// A signal that ends the process writes what was drawn and gives the
// terminal back; the cursor goes to a row of its own.
TEST_F(LinuxTerminalTest, FatalSignalFlushesAndGivesTheTerminalBack) {
  const int status = InChild([this] {
    LinuxPlatform platform(Options(true));
    platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
    const std::uint8_t blank[] = {' ', 7};
    platform.VioScrollUp(0, 0, 28, 99, 1, blank, 0);
    const std::uint8_t text[] = {'Z'};
    platform.VioWrtCharStrAtt(text, 1, 0, 0, 7, 0);
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(IsOriginal(Settings()));
  const std::string shown = Shown();
  EXPECT_NE(shown.find('Z'), std::string::npos);
  // Drawn since the last flush: the colours, the region (the cursor saved
  // and put back), a new row, the cursor.
  EXPECT_TRUE(shown.ends_with("Z" + kOff + "\0337\x1b[1;30r\0338\r\r\n\x1b[K" + kNormal)) << shown;
}

// A fault signal that the process was started with ignored still ends it
// when it comes from the program itself (a fault, its own raise or abort),
// with the terminal given back; only another process's is ignored.
TEST_F(LinuxTerminalTest, AFaultEndsTheProcessAlsoWhenItsSignalCameIgnored) {
  enum class Fault { Access, Raise, Abort };
  struct Case {
    const char* name;
    Fault fault;
    int signal;
  };
  for (const Case& c : {Case{"access", Fault::Access, SIGSEGV}, Case{"raise", Fault::Raise, SIGFPE},
                        Case{"abort", Fault::Abort, SIGABRT}}) {
    SCOPED_TRACE(c.name);
    const int status = InChild([this, &c] {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal(c.signal, SIG_IGN);
      // A page that cannot be written: a fault without undefined behaviour.
      void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      LinuxPlatform platform(Options(true));
      platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
      switch (c.fault) {
        case Fault::Access:
          *static_cast<volatile char*>(page) = 1;
          break;
        case Fault::Raise:
          raise(c.signal);
          break;
        case Fault::Abort:
          std::abort();
      }
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_TRUE(IsOriginal(Settings()));
  }
}

// A SIGWINCH that brings no new size changes nothing: no row is drawn again
// and no row is pushed into the scrollback.
TEST_F(LinuxTerminalTest, WindowSizeSignalWithoutANewSizeChangesNothing) {
  const int status = InChild([this] {
    LinuxPlatform platform(Options(true));
    const std::uint8_t blank[] = {' ', 7};
    const std::uint8_t text[] = {'Q'};
    platform.VioWrtCharStrAtt(text, 1, 3, 0, 7, 0);
    platform.VioScrollUp(0, 0, 28, 99, 1, blank, 0);
    platform.VioScrollUp(0, 0, 28, 99, 1, blank, 0);
    raise(SIGWINCH);
    platform.VioScrollUp(0, 0, 28, 99, 1, blank, 0);
    platform.DosExit(1, 0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  const std::string shown = Shown();
  // Q on row 3, two scrolls pushing it to row 1, then one more after the signal.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), 'Q'), 1) << shown;
  EXPECT_EQ(shown.find("\x1b[2J"), std::string::npos) << shown;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 3) << shown;
}

TEST_F(LinuxTerminalTest, LostTerminalEndsTheWaitForAKeyAsAHangUp) {
  const pid_t child = fork();
  if (child == 0) {
    close(master_);
    signal(SIGHUP, SIG_DFL);
    LinuxPlatform platform(Options());
    platform.KbdSetStatus(KBDINFO{10, KBD_BINARY_MODE, 0, 0, 0}, 0);
    KBDKEYINFO key;
    platform.KbdCharIn(key, 0, 0);
    std::_Exit(99);
  }
  // Once the child has put the terminal into raw mode, the terminal goes away.
  for (int i = 0; i < 200 && (Settings().c_lflag & ICANON) != 0; ++i) usleep(10000);
  close(master_);
  master_ = -1;
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

}  // namespace
}  // namespace valscope
