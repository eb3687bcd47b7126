#include "platform/linux/LinuxPlatform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/os2/KeyCodes.h"

namespace valscope {
namespace {

// Redirected standard output is written in blocks of 512 KiB: a long batch
// run then makes a few hundred writes instead of thousands, and the
// program's memory never grows past the block, whatever the length of the
// input. The block is not cleared, so a short run touches only its first
// pages.
constexpr std::size_t kStandardOutputBlock = std::size_t{512} * 1024;

// How long the reader of standard output may take to read what was written
// (a pipe to tee at the terminal), and the moment after it for the reader's
// own write to reach the terminal (the only wait where what the reader has
// read cannot be measured).
constexpr int kReaderWaitMs = 200;
constexpr std::uint32_t kReaderSettleMs = 10;

// The resolution that VioGetMode reports for the terminal's window: each
// character cell counted as the 8 x 16 pixels of a VGA text mode's cell, so
// that 25 rows give the 400 lines of the colour text mode.
constexpr int kCellWidthPixels = 8;
constexpr int kCellHeightLines = 16;

// A sleep is waited for in pieces that a deadline's millisecond count holds.
constexpr std::uint32_t kLongestSleepMs = 1U << 30;

// Standard output is a pipe or a socket while the keyboard is the terminal:
// its reader may write to the same terminal.
bool ReaderMayShareTheTerminal(int standardInput, int standardOutput) {
  struct stat info {};
  if (fstat(standardOutput, &info) != 0) return false;
  return (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) && isatty(standardInput) == 1;
}

// Takes the character set of the user's locale (LC_CTYPE from the
// environment) for the process, and says whether it is UTF-8.
bool AdoptLocaleCharacterSet() {
  std::setlocale(LC_CTYPE, "");
  const std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}

void SleepMs(std::uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// What standard error receives when the terminal has gone away while SIGHUP
// is ignored.
constexpr std::string_view kHungUpMessage = "valscope: terminal hung up\n";

// The descriptor is a terminal that has hung up: the kernel refuses its
// settings with EIO (a descriptor that is no terminal gives ENOTTY).
bool IsHungUpTerminal(int fd) {
  termios settings{};
  return tcgetattr(fd, &settings) != 0 && errno == EIO;
}

void IgnoreSignal(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

TerminalSessionOptions SessionOptions(const LinuxPlatformOptions& options) {
  TerminalSessionOptions session;
  session.path = options.terminalPath;
  session.type = options.terminalType;
  session.standardHandleIsTerminal =
      isatty(options.standardInput) == 1 || isatty(options.standardOutput) == 1;
  // A run that leaves the terminal alone takes the locale when it first
  // uses the terminal, if ever: nothing else of the program depends on it.
  if (options.terminalPath == nullptr) {
    session.utf8 = false;
  } else if (session.standardHandleIsTerminal) {
    session.utf8 = AdoptLocaleCharacterSet();
  } else {
    session.adoptCharacterSet = &AdoptLocaleCharacterSet;
  }
  session.sharedWithReader =
      ReaderMayShareTheTerminal(options.standardInput, options.standardOutput);
  if (options.handleSignals) session.stopProcess = &StopProcess;
  return session;
}

}  // namespace

std::optional<std::string> TerminalTypeOfEnvironment() {
  const char* type = std::getenv("TERM");
  if (type == nullptr) return std::nullopt;
  return std::string(type);
}

LinuxPlatform::LinuxPlatform(const LinuxPlatformOptions& options)
    : LinuxPlatform(options, SessionOptions(options)) {}

LinuxPlatform::LinuxPlatform(const LinuxPlatformOptions& options,
                             const TerminalSessionOptions& session)
    : options_(options),
      startedSignals_(options.handleSignals ? InstallSignalHandlers() : FindStartedSignals()),
      brokenPipeIsSignal_(!startedSignals_.Ignored(SIGPIPE)),
      hangUpIsSignal_(!startedSignals_.Ignored(SIGHUP)),
      session_(session),
      teletype_(session_.TypeIsTeletype(), options.standardInput, options.standardOutput,
                options.handleSignals && !startedSignals_.Ignored(SIGINT)),
      standardInput_(options.standardInput),
      standardOutput_(options.standardOutput, kStandardOutputBlock),
      standardOutputBacklog_(options.standardOutput),
      outputIsConsole_(isatty(options.standardOutput) == 1 && session_.IsScreen()),
      followsReader_(session.sharedWithReader && session_.IsScreen()) {
  // Output to a teletype passes the echo rule write by write, so it is not
  // stored past it.
  if (!outputIsConsole_ && !teletype_.WritesOutput()) CollectStandardOutput(&standardOutput_);
  // Input from a teletype is seen by its echo read by read, so its runs
  // are not taken past it.
  if (!teletype_.ReadsInput()) ReadStandardInputFrom(&standardInput_);
  // The handlers are in place from the start; until here they find nothing
  // to give back.
  if (options_.handleSignals) UseSignalResponder(*this);
}

LinuxPlatform::~LinuxPlatform() {
  if (options_.handleSignals) ForgetSignalResponder();
  Finish();
  for (int fd : keyboardHandles_) close(fd);
}

ProcessImage LinuxPlatform::StartInfo() {
  // The block, an empty command line after it and the offsets must fit in
  // the 64 KB segment of the original; strings beyond that are left out.
  constexpr std::size_t BLOCK_LIMIT = 65536 - 3;
  ProcessImage image;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::size_t length = std::strlen(*entry);
    if (length == 0 || image.environment.size() + length + 1 > BLOCK_LIMIT) break;
    image.environment.append(*entry, length + 1);
  }
  image.environment.push_back('\0');  // the end of the block
  image.commandLineOffset = static_cast<std::uint16_t>(image.environment.size());
  image.environment.append(2, '\0');  // an empty program name and argument text
  image.dataAreaSize = ENTRY_DATA_AREA_SIZE;
  image.stackTop = ENTRY_STACK_TOP;
  image.stackLimit = ENTRY_STACK_LIMIT;
  return image;
}

std::uint16_t LinuxPlatform::DosReallocSeg(std::uint16_t) {
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosGetMachineMode(std::uint8_t& mode) {
  mode = MACHINE_MODE_PROTECTED;
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosDevConfig(std::uint8_t& value, std::uint16_t item) {
  if (item != DEVCONFIG_COPROCESSOR) return ERROR_INVALID_PARAMETER;
  value = 1;  // a coprocessor is present
  return NO_ERROR;
}

// The integer and coprocessor faults are found where they would arise and
// raised as run-time errors, so a handler for one of the three vectors is
// taken and not kept.
std::uint16_t LinuxPlatform::DosSetVec(std::uint16_t vector, std::uint16_t) {
  switch (vector) {
    case VECTOR_DIVIDE:
    case VECTOR_OVERFLOW:
    case VECTOR_COPROCESSOR:
      return NO_ERROR;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// Device errors always come back as return codes here: there are no
// hard-error pop-ups to turn off or on.
std::uint16_t LinuxPlatform::DosError(std::uint16_t) {
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosQHandType(std::uint16_t handle, std::uint16_t& type,
                                          std::uint16_t& attr) {
  struct stat info {};
  const int fd = FdOf(handle);
  if (fstat(fd, &info) != 0) return ERROR_INVALID_HANDLE;
  attr = 0;
  if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    type = HANDTYPE_PIPE;
  } else if (S_ISCHR(info.st_mode)) {
    type = HANDTYPE_DEVICE;
    struct stat null {};
    // A terminal that has hung up is still the console, not redirected
    // input: reading it ends the run as the terminal's loss, never as the
    // end of an input file.
    if (teletype_.Holds(fd)) {
      attr = 0;  // a teletype is a device, but not the console
    } else if (isatty(fd) == 1 || IsHungUpTerminal(fd)) {
      attr = DEVATTR_STDIN | DEVATTR_STDOUT;
    } else if (stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
               null.st_rdev == info.st_rdev) {
      attr = DEVATTR_NUL;
    }
  } else {
    type = HANDTYPE_FILE;
  }
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosOpen(const char* name, std::uint16_t& handle, std::uint16_t& action,
                                     std::uint16_t, std::uint16_t) {
  if (std::strcmp(name, KEYBOARD_DEVICE_NAME) != 0 || !session_.IsScreen())
    return ERROR_OPEN_FAILED;
  const int fd = open(options_.terminalPath, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ERROR_OPEN_FAILED;
  keyboardHandles_.push_back(fd);
  handle = static_cast<std::uint16_t>(fd);
  action = OPEN_ACTION_EXISTED;
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosDevIOCtl(void* data, std::uint16_t dataLength, const void*,
                                         std::uint16_t function, std::uint16_t category,
                                         std::uint16_t handle) {
  if (std::find(keyboardHandles_.begin(), keyboardHandles_.end(), handle) ==
      keyboardHandles_.end()) {
    return ERROR_INVALID_HANDLE;
  }
  if (category != KBD_CATEGORY || function != KBD_GET_TYPE) return ERROR_INVALID_FUNCTION;
  if (data == nullptr || dataLength < 2) return ERROR_INVALID_PARAMETER;
  const std::uint16_t type = KEYBOARD_TYPE_STANDARD;
  std::memcpy(data, &type, sizeof type);
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosClose(std::uint16_t handle) {
  const int fd = FdOf(handle);
  // The terminal's own descriptor stays open: on the original the screen and
  // keyboard are no file handles of the process, so closing the inherited
  // handles cannot take them away. (The session's descriptor is open only
  // for a screen, or for one whose entry is not read yet.)
  if (fd == session_.Fd()) return ERROR_INVALID_HANDLE;
  std::erase(keyboardHandles_, fd);
  return close(fd) == 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}

std::uint16_t LinuxPlatform::DosSetSigHandler(std::uint16_t signal, std::uint16_t action) {
  if (action != SIGNAL_ACTION_IGNORE) return ERROR_INVALID_PARAMETER;
  if (signal == SIGNAL_CTRL_C) {
    IgnoreSignal(SIGINT);
  } else if (signal == SIGNAL_CTRL_BREAK) {
    IgnoreSignal(SIGQUIT);
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosSleep(std::uint32_t milliseconds) {
  FlushAll();
  if (milliseconds == 0) sched_yield();
  for (std::uint32_t left = milliseconds; left > 0;) {
    const std::uint32_t piece = std::min(left, kLongestSleepMs);
    session_.Sleep(static_cast<int>(piece));
    left -= piece;
  }
  return NO_ERROR;
}

void LinuxPlatform::DosExit(std::uint16_t, std::uint16_t code) {
  CheckStandardOutput(Finish());
  _exit(code & 0xFF);
}

std::uint16_t LinuxPlatform::WriteHandle(std::uint16_t handle, const void* buffer,
                                         std::uint16_t length, std::uint16_t& written) {
  written = 0;
  if (handle == STDOUT_HANDLE && !outputIsConsole_) {
    // The block is full (or the first bytes come): written, then collected.
    const std::string_view shown = teletype_.Shown(static_cast<const char*>(buffer), length);
    CheckStandardOutput(standardOutput_.Append(shown));
  } else if (handle == STDOUT_HANDLE) {
    DrawOnScreen([&](TerminalRenderer& renderer) {
      renderer.ConsoleWrite({static_cast<const std::uint8_t*>(buffer), length});
      return NO_ERROR;
    });
  } else {
    FlushAll();  // keeps the order with what standard output has collected
    if (WriteFully(FdOf(handle), static_cast<const char*>(buffer), length) != WriteStatus::Ok)
      return ERROR_WRITE_FAULT;
  }
  written = length;
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                                        std::uint16_t& read) {
  read = 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (handle != STDIN_HANDLE) {
    FlushAll();
    const int fd = FdOf(handle);
    for (;;) {
      const ssize_t n = ::read(fd, bytes, length);
      if (n >= 0) {
        read = static_cast<std::uint16_t>(n);
        return NO_ERROR;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, -1);
        continue;
      }
      return ERROR_READ_FAULT;  // count 0: the caller takes it as the end of the input
    }
  }
  if (length == 0) return NO_ERROR;
  if (standardInput_.Available() == 0) {
    // A refill may wait for the input: everything written so far goes
    // first, and a stop asked for meanwhile is taken.
    FlushAll();
    if (teletype_.ReadsInput()) {
      if (teletype_.AwaitLineOrBreak()) {
        bytes[0] = KEY_CHAR_CTRL_C;  // Ctrl+C at the teletype: the break
        read = 1;
        return NO_ERROR;
      }
    } else {
      session_.AwaitReadable(options_.standardInput);
    }
    switch (standardInput_.Refill(length)) {
      case RefillStatus::Ok:
        break;
      case RefillStatus::End:
        return NO_ERROR;
      case RefillStatus::Error:
        return ERROR_READ_FAULT;  // count 0: the caller takes it as the end of the input
    }
  }
  read = static_cast<std::uint16_t>(standardInput_.Take(bytes, length));
  teletype_.AfterRead(bytes, read);
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosBeep(std::uint16_t, std::uint16_t milliseconds) {
  // Without a terminal, or with one that the run has left alone, there is
  // nothing to ring and no tone to wait for.
  if (!session_.TakenForUse() || !session_.IsScreen()) return NO_ERROR;
  DrawOnScreen([](TerminalRenderer& renderer) {
    renderer.Bell();
    return NO_ERROR;
  });
  FlushAll();
  session_.Sleep(milliseconds);
  return NO_ERROR;
}

template <class Service>
std::uint16_t LinuxPlatform::OnKeyboard(Service&& service) {
  return session_.IsScreen() ? service() : ERROR_KBD_DETACHED;
}

template <class Service>
std::uint16_t LinuxPlatform::OnScreen(Service&& service) {
  return session_.IsScreen() ? service(session_.Renderer()) : ERROR_VIO_DETACHED;
}

template <class Service>
std::uint16_t LinuxPlatform::DrawOnScreen(Service&& service) {
  return OnScreen([&](TerminalRenderer& renderer) {
    session_.CheckWindow();
    const std::uint16_t result = service(renderer);
    session_.SendDrawn();
    return result;
  });
}

std::uint16_t LinuxPlatform::KbdSetStatus(const KBDINFO& info, std::uint16_t) {
  return OnKeyboard([&] {
    if ((info.fsMask & KBD_BINARY_MODE) == 0) return NO_ERROR;
    return session_.SetBinaryMode() ? NO_ERROR : ERROR_KBD_DETACHED;
  });
}

std::uint16_t LinuxPlatform::KbdCharIn(KBDKEYINFO& key, std::uint16_t wait, std::uint16_t) {
  return OnKeyboard([&] {
    key = KBDKEYINFO{};  // fbStatus 0: no key
    const bool waiting = wait != KBD_NO_WAIT;
    if (waiting) {
      FlushAll();
      // What the reader of standard output wrote to the terminal meanwhile
      // moved its cursor: the echo of the next line follows it.
      if (TakeReaderOutput()) session_.FollowCursor();
    }
    const std::optional<KBDKEYINFO> next = session_.ReadKey(waiting);
    // Without its terminal the program can never read another key.
    if (!next && session_.HungUp()) EndWithoutTerminal();
    if (next) key = *next;
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::KbdFlushBuffer(std::uint16_t) {
  return OnKeyboard([&] {
    session_.DiscardKeys();
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioGetMode(VIOMODEINFO& mode, std::uint16_t) {
  return OnScreen([&](const TerminalRenderer& renderer) {
    const ScreenModel& screen = renderer.Screen();
    mode.fbType = modeType_;
    mode.color = modeColours_;
    mode.col = screen.Columns();
    mode.row = screen.Rows();
    mode.hres = static_cast<std::uint16_t>(screen.Columns() * kCellWidthPixels);
    mode.vres = static_cast<std::uint16_t>(screen.Rows() * kCellHeightLines);
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioSetMode(const VIOMODEINFO& mode, std::uint16_t) {
  return DrawOnScreen([&](TerminalRenderer& renderer) {
    modeType_ = mode.fbType;
    modeColours_ = mode.color;
    // The window is made blank down to the terminal's cursor, wherever the
    // reader of standard output has left it.
    FlushAll();
    if (TakeReaderOutput()) session_.AskCursorForTheRenderer();
    renderer.SetMode(mode.col, mode.row);
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioGetConfig(std::uint16_t, VIOCONFIGINFO& config, std::uint16_t) {
  return OnScreen([&](const TerminalRenderer&) {
    config.adapter = ADAPTER_VGA;
    config.display = DISPLAY_PS2_COLOUR;
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioGetCurPos(std::uint16_t& row, std::uint16_t& column,
                                          std::uint16_t) {
  return OnScreen([&](TerminalRenderer& renderer) {
    if (!cursorQueried_) {
      cursorQueried_ = true;
      const std::optional<CursorPosition> found = session_.AskCursorPosition();
      // A terminal that does not answer is taken to have its cursor on its last row.
      renderer.StartAt(found ? std::optional(found->row) : std::nullopt, found ? found->column : 0);
    }
    row = renderer.Screen().CursorRow();
    column = renderer.Screen().CursorColumn();
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t) {
  return OnScreen([&](TerminalRenderer& renderer) {
    if (const std::uint16_t error = PositionError(row, column)) return error;
    renderer.SetCursorPosition(row, column);
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioGetCurType(VIOCURSORINFO& cursor, std::uint16_t) {
  return OnScreen([&](const TerminalRenderer& renderer) {
    const CursorShape shape = renderer.Screen().Shape();
    cursor.yStart = shape.start;
    cursor.cEnd = shape.end;
    cursor.cx = 0;
    cursor.attr = shape.visible ? 0 : CURSOR_HIDDEN;
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioSetCurType(const VIOCURSORINFO& cursor, std::uint16_t) {
  return OnScreen([&](TerminalRenderer& renderer) {
    renderer.SetCursorShape({cursor.yStart, cursor.cEnd, cursor.attr != CURSOR_HIDDEN});
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioWrtCharStrAtt(const std::uint8_t* text, std::uint16_t length,
                                              std::uint16_t row, std::uint16_t column,
                                              std::uint8_t attr, std::uint16_t) {
  if (const std::uint16_t error = PositionError(row, column)) return error;
  return DrawOnScreen([&](TerminalRenderer& renderer) {
    renderer.WriteCharStrAtt({text, length}, row, column, attr);
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioWrtNCell(const std::uint8_t cell[2], std::uint16_t count,
                                         std::uint16_t row, std::uint16_t column, std::uint16_t) {
  if (const std::uint16_t error = PositionError(row, column)) return error;
  return DrawOnScreen([&](TerminalRenderer& renderer) {
    renderer.WriteNCell(Cell{cell[0], cell[1]}, count, row, column);
    return NO_ERROR;
  });
}

std::uint16_t LinuxPlatform::VioScrollUp(std::uint16_t top, std::uint16_t left,
                                         std::uint16_t bottom, std::uint16_t right,
                                         std::uint16_t lines, const std::uint8_t cell[2],
                                         std::uint16_t) {
  if (const std::uint16_t error = PositionError(top, left)) return error;
  return DrawOnScreen([&](TerminalRenderer& renderer) {
    const bool scrolled =
        renderer.ScrollUp(top, left, bottom, right, lines, Cell{cell[0], cell[1]});
    return scrolled ? NO_ERROR : ERROR_INVALID_PARAMETER;
  });
}

// The report text goes to standard output and the screen stays the
// terminal, so there is no pop-up screen to open or close.
std::uint16_t LinuxPlatform::VioPopUp(std::uint16_t&, std::uint16_t) {
  return NO_ERROR;
}
std::uint16_t LinuxPlatform::VioEndPopUp(std::uint16_t) {
  return NO_ERROR;
}

int LinuxPlatform::FdOf(std::uint16_t handle) const {
  if (handle == STDIN_HANDLE) return options_.standardInput;
  if (handle == STDOUT_HANDLE) return options_.standardOutput;
  return handle;
}

std::uint16_t LinuxPlatform::PositionError(std::uint16_t row, std::uint16_t column) {
  if (!session_.IsScreen()) return ERROR_VIO_DETACHED;
  if (row >= session_.Renderer().Screen().Rows()) return ERROR_VIO_ROW;
  if (column >= session_.Renderer().Screen().Columns()) return ERROR_VIO_COL;
  return NO_ERROR;
}

void LinuxPlatform::FlushAll() {
  if (standardOutput_.Pending() > 0) readerMayHaveWritten_ = followsReader_;
  // The terminal first: a reader of standard output that writes to the same
  // terminal then writes after the echo's line end, not before it.
  session_.Flush();
  CheckStandardOutput(standardOutput_.Flush());
}

bool LinuxPlatform::TakeReaderOutput() {
  if (!std::exchange(readerMayHaveWritten_, false)) return false;
  // The reader has written what it read once it has read everything (where
  // that can be measured); a moment more lets its write reach the terminal.
  // Both waits are short and have a deadline: a reader that stopped reading
  // holds nothing up for long.
  const Deadline deadline = Deadline::In(kReaderWaitMs);
  for (std::optional<int> unread = standardOutputBacklog_.Unread();
       unread && *unread > 0 && !deadline.Passed(); unread = standardOutputBacklog_.Unread()) {
    SleepMs(1);
  }
  SleepMs(kReaderSettleMs);
  return true;
}

void LinuxPlatform::CheckStandardOutput(WriteStatus status) {
  if (status == WriteStatus::BrokenPipe && brokenPipeIsSignal_) DieOfSignal(SIGPIPE);
  if (status != WriteStatus::Ok) FailWrite(standardOutput_.LastError());
}

WriteStatus LinuxPlatform::Finish() {
  if (finished_) return finishStatus_;
  finished_ = true;
  standardInput_.GiveBack();
  // The terminal first, as at every flush: a reader of standard output that
  // writes to the same terminal then writes after the last echo's line end.
  session_.End();  // the last drawing and the terminal given back in one write
  teletype_.GiveBackSettings();
  standardOutput_.Append(teletype_.TakeEndingLineEnd());
  finishStatus_ = standardOutput_.Flush();
  return finishStatus_;
}

void LinuxPlatform::DieOfSignal(int number) {
  Finish();  // after a broken pipe the flush fails again, harmlessly
  DieBySignal(number);
}

void LinuxPlatform::EndWithoutTerminal() {
  // The terminal is gone: nothing is sent to it and its settings are not
  // touched; standard input and output are finished as at every end.
  session_.Abandon();
  if (hangUpIsSignal_) DieOfSignal(SIGHUP);
  // SIGHUP came ignored (nohup, trap '' HUP): the run ends as a failed read
  // of its input, said on standard error unless that is the gone terminal.
  CheckStandardOutput(Finish());
  if (!IsHungUpTerminal(options_.standardError)) {
    WriteFully(options_.standardError, kHungUpMessage.data(), kHungUpMessage.size());
  }
  _exit(1);
}

void LinuxPlatform::FailWrite(int error) {
  Finish();
  // The output is lost: said on standard error, and the run ends as failed.
  const std::string message = std::string("valscope: write error: ") + std::strerror(error) + "\n";
  WriteFully(options_.standardError, message.data(), message.size());
  _exit(1);
}

void LinuxPlatform::BeforeEnd() {
  standardInput_.GiveBack();
  session_.EndFromSignal();
  teletype_.GiveBackSettings();
  standardOutput_.FlushFromSignal();
  const std::string_view lineEnd = teletype_.TakeEndingLineEnd();
  WriteFully(options_.standardOutput, lineEnd.data(), lineEnd.size());
}

bool LinuxPlatform::StopAsked() {
  if (session_.StopFromSignal()) return true;
  // The process stops at once: a teletype's line mode is given back first.
  teletype_.GiveBackSettings();
  return false;
}

void LinuxPlatform::AfterContinue() {
  session_.ContinueFromSignal();
  teletype_.TakeLineModeAgain();
}

void LinuxPlatform::WindowChanged() {
  session_.WindowChangedFromSignal();
}

}  // namespace valscope
