#include "platform/LinuxPlatform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/CursorReport.h"
#include "platform/SignalCleanup.h"
#include "platform/StandardHandleSignals.h"

namespace valscope {
namespace {

// How long the terminal has to answer the cursor position query, and how
// long a key reader that holds the start of a sequence waits for its rest.
constexpr int CURSOR_REPORT_WAIT_MS = 200;
constexpr int SEQUENCE_WAIT_MS = 50;

// Asks whether the terminal offers the progressive keyboard enhancement,
// then for the primary device attributes, which every terminal answers: an
// offer comes before that answer or not at all.
constexpr std::string_view ENHANCEMENT_QUERY = "\x1b[?u\x1b[c";
constexpr int ANSWER_WAIT_MS = 200;

bool LocaleIsUtf8() {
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

void IgnoreSignal(int number) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

}  // namespace

LinuxPlatform::LinuxPlatform(const LinuxPlatformOptions& options)
    : options_(options),
      terminal_(options.terminalPath != nullptr ? options.terminalPath : ""),
      utf8_(terminal_.IsOpen() && LocaleIsUtf8()),
      standardInput_(options.standardInput),
      standardOutput_(options.standardOutput),
      terminalOutput_(terminal_.Fd()),
      keys_(utf8_),
      outputIsConsole_(terminal_.IsOpen() && isatty(options.standardOutput) == 1) {
  if (terminal_.IsOpen()) {
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    terminal_.Size(columns, rows);
    renderer_.emplace(columns, rows, utf8_ ? GlyphSet::Utf8 : GlyphSet::Ascii,
                      [this] { return terminal_.TakeRegionLost(); });
  }
  if (options_.handleSignals) {
    IgnoreSignal(SIGPIPE);
    // The terminal's cleanup, and in front of it the standard handles': a
    // signal that ends the process writes the collected standard output and
    // gives back the input read ahead.
    SetSignalCleanup({nullptr, terminal_.IsOpen() ? &terminalOutput_ : nullptr, &terminal_});
    InstallSignalCleanup();
    SetSignalHandles({&standardInput_, &standardOutput_});
    InstallStandardHandleSignals();
  }
}

LinuxPlatform::~LinuxPlatform() {
  if (options_.handleSignals) {
    SetSignalCleanup({});
    SetSignalHandles({});
  }
  standardInput_.GiveBack();
  standardOutput_.Flush();
  ReleaseTerminal();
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
  mode = 1;  // protected mode
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosDevConfig(std::uint8_t& value, std::uint16_t item) {
  if (item != DEVCONFIG_COPROCESSOR) return ERROR_INVALID_PARAMETER;
  value = 1;
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosSetVec(std::uint16_t vector, std::uint16_t handler) {
  switch (vector) {
    case VECTOR_DIVIDE:
      faultHandlers_[0] = handler;
      return NO_ERROR;
    case VECTOR_OVERFLOW:
      faultHandlers_[1] = handler;
      return NO_ERROR;
    case VECTOR_COPROCESSOR:
      faultHandlers_[2] = handler;
      return NO_ERROR;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

std::uint16_t LinuxPlatform::FaultHandler(FaultVector vector) const {
  return vector == VECTOR_DIVIDE     ? faultHandlers_[0]
         : vector == VECTOR_OVERFLOW ? faultHandlers_[1]
                                     : faultHandlers_[2];
}

std::uint16_t LinuxPlatform::DosError(std::uint16_t flag) {
  errorPopupFlag_ = flag;
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosGetHugeShift(std::uint16_t& shift) {
  shift = 3;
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
    if (isatty(fd) == 1) {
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
  if (std::strcmp(name, "KBD$") != 0 || options_.terminalPath == nullptr) return ERROR_OPEN_FAILED;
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
  const std::uint16_t enhanced = 1;  // a terminal counts as an enhanced keyboard
  std::memcpy(data, &enhanced, sizeof enhanced);
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosClose(std::uint16_t handle) {
  const int fd = FdOf(handle);
  // The terminal's own descriptor stays open: on the original the screen and
  // keyboard are no file handles of the process, so closing the inherited
  // handles cannot take them away.
  if (terminal_.IsOpen() && fd == terminal_.Fd()) return ERROR_INVALID_HANDLE;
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
  if (milliseconds == 0) {
    sched_yield();
  } else {
    SleepMs(milliseconds);
  }
  return NO_ERROR;
}

void LinuxPlatform::DosExit(std::uint16_t, std::uint16_t code) {
  standardInput_.GiveBack();
  if (standardOutput_.Flush() == WriteStatus::BrokenPipe) DieOfSignal(SIGPIPE);
  ReleaseTerminal();  // the last drawing and the terminal given back in one write
  _exit(code & 0xFF);
}

std::uint16_t LinuxPlatform::DosWrite(std::uint16_t handle, const void* buffer,
                                      std::uint16_t length, std::uint16_t& written) {
  written = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  WriteStatus status = WriteStatus::Ok;
  if (handle == 1 && !outputIsConsole_) {
    // The run time's byte a call: collected, in the common case nothing more.
    status = standardOutput_.Append(bytes, length);
    if (status == WriteStatus::Ok) {
      written = length;
      return NO_ERROR;
    }
  } else if (handle == 1) {
    renderer_->ConsoleWrite(static_cast<const std::uint8_t*>(buffer), length);
    SendDrawn();
  } else {
    FlushAll();  // keeps the order with what standard output has collected
    status = WriteFully(FdOf(handle), bytes, length);
  }
  if (status == WriteStatus::BrokenPipe) DieOfSignal(SIGPIPE);
  if (status == WriteStatus::Failed) return ERROR_WRITE_FAULT;
  written = length;
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosRead(std::uint16_t handle, void* buffer, std::uint16_t length,
                                     std::uint16_t& read) {
  read = 0;
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  if (handle != 0) {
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
    // A refill may wait for the input: everything written so far goes first.
    FlushAll();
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
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::DosBeep(std::uint16_t, std::uint16_t milliseconds) {
  if (!renderer_) return NO_ERROR;
  renderer_->Bell();
  SendDrawn();
  FlushAll();
  SleepMs(milliseconds);
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::KbdSetStatus(const KBDINFO& info, std::uint16_t) {
  if (!terminal_.IsOpen()) return ERROR_KBD_DETACHED;
  if ((info.fsMask & KBD_BINARY_MODE) == 0) return NO_ERROR;
  if (!terminal_.EnterRaw()) return ERROR_KBD_DETACHED;
  if (!enhancementAsked_) {
    enhancementAsked_ = true;
    AskKeyboardEnhancement();
  }
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::KbdCharIn(KBDKEYINFO& key, std::uint16_t wait, std::uint16_t) {
  if (!terminal_.IsOpen()) return ERROR_KBD_DETACHED;
  key = KBDKEYINFO{};  // fbStatus 0: no key
  if (wait == KBD_NO_WAIT) {
    RedrawIfContinued();
    std::optional<KBDKEYINFO> next = keys_.Next();
    if (!next && ReadKeys(0)) next = keys_.Next();
    if (next) key = *next;
    return NO_ERROR;
  }
  FlushAll();
  for (;;) {
    RedrawIfContinued();
    if (std::optional<KBDKEYINFO> next = keys_.Next()) {
      key = *next;
      return NO_ERROR;
    }
    if (!keys_.Pending()) {
      ReadKeys(-1);
    } else if (!WaitForRestOfKey()) {
      keys_.Timeout();
    }
  }
}

std::uint16_t LinuxPlatform::KbdFlushBuffer(std::uint16_t) {
  if (!terminal_.IsOpen()) return ERROR_KBD_DETACHED;
  terminal_.DiscardInput();
  keys_.Discard();
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioGetMode(VIOMODEINFO& mode, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  const ScreenModel& screen = renderer_->Screen();
  mode.fbType = modeType_;
  mode.color = modeColours_;
  mode.col = screen.Columns();
  mode.row = screen.Rows();
  mode.hres = static_cast<std::uint16_t>(screen.Columns() * 8);
  mode.vres = static_cast<std::uint16_t>(screen.Rows() * 16);
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioSetMode(const VIOMODEINFO& mode, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  modeType_ = mode.fbType;
  modeColours_ = mode.color;
  renderer_->SetMode(mode.col, mode.row);
  SendDrawn();
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioGetConfig(std::uint16_t, VIOCONFIGINFO& config, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  config.adapter = 3;  // video graphics array
  config.display = 4;  // PS/2 colour display
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioGetCurPos(std::uint16_t& row, std::uint16_t& column,
                                          std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  if (!cursorQueried_) {
    cursorQueried_ = true;
    QueryCursorPosition();
  }
  row = renderer_->Screen().CursorRow();
  column = renderer_->Screen().CursorColumn();
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  if (const std::uint16_t error = PositionError(row, column)) return error;
  renderer_->SetCursorPosition(row, column);
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioGetCurType(VIOCURSORINFO& cursor, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  const CursorShape shape = renderer_->Screen().Shape();
  cursor.yStart = shape.start;
  cursor.cEnd = shape.end;
  cursor.cx = 0;
  cursor.attr = shape.visible ? 0 : CURSOR_HIDDEN;
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioSetCurType(const VIOCURSORINFO& cursor, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  renderer_->SetCursorShape({cursor.yStart, cursor.cEnd, cursor.attr != CURSOR_HIDDEN});
  SendDrawn();
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioWrtCharStrAtt(const std::uint8_t* text, std::uint16_t length,
                                              std::uint16_t row, std::uint16_t column,
                                              std::uint8_t attr, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  if (const std::uint16_t error = PositionError(row, column)) return error;
  renderer_->WriteCharStrAtt(text, length, row, column, attr);
  SendDrawn();
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioWrtNCell(const std::uint8_t cell[2], std::uint16_t count,
                                         std::uint16_t row, std::uint16_t column, std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  if (const std::uint16_t error = PositionError(row, column)) return error;
  renderer_->WriteNCell(Cell{cell[0], cell[1]}, count, row, column);
  SendDrawn();
  return NO_ERROR;
}

std::uint16_t LinuxPlatform::VioScrollUp(std::uint16_t top, std::uint16_t left,
                                         std::uint16_t bottom, std::uint16_t right,
                                         std::uint16_t lines, const std::uint8_t cell[2],
                                         std::uint16_t) {
  if (!renderer_) return ERROR_VIO_DETACHED;
  if (const std::uint16_t error = PositionError(top, left)) return error;
  if (!renderer_->ScrollUp(top, left, bottom, right, lines, Cell{cell[0], cell[1]})) {
    return ERROR_INVALID_PARAMETER;
  }
  SendDrawn();
  return NO_ERROR;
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
  if (handle == 0) return options_.standardInput;
  if (handle == 1) return options_.standardOutput;
  return handle;
}

std::uint16_t LinuxPlatform::PositionError(std::uint16_t row, std::uint16_t column) const {
  if (row >= renderer_->Screen().Rows()) return ERROR_VIO_ROW;
  if (column >= renderer_->Screen().Columns()) return ERROR_VIO_COL;
  return NO_ERROR;
}

void LinuxPlatform::SendDrawn() {
  terminalOutput_.Append(renderer_->TakeOutput());
}

void LinuxPlatform::FlushAll() {
  if (standardOutput_.Flush() == WriteStatus::BrokenPipe) DieOfSignal(SIGPIPE);
  if (!renderer_) return;
  renderer_->PlaceTerminalCursor();
  SendDrawn();
  terminalOutput_.Flush();
}

void LinuxPlatform::ReleaseTerminal() {
  if (!renderer_) return;
  renderer_->AppendRestore();  // gives back only what the drawing has changed
  SendDrawn();
  terminalOutput_.Flush();
  terminal_.Restore();
}

void LinuxPlatform::DieOfSignal(int number) {
  standardInput_.GiveBack();
  standardOutput_.Flush();  // after a broken pipe this fails again, harmlessly
  ReleaseTerminal();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  _exit(128 + number);  // the signal was ignored after all
}

bool LinuxPlatform::ReadKeys(int timeoutMs) {
  std::uint8_t bytes[64];
  bool hungUp = false;
  bool interrupted = false;  // a signal came: the caller looks at the clock and the flags
  const std::size_t count = terminal_.Read(bytes, sizeof bytes, timeoutMs, hungUp, &interrupted);
  // Without its terminal the program can never read another key: it ends
  // as a hang-up ends it.
  if (hungUp) DieOfSignal(SIGHUP);
  keys_.Feed(bytes, count);
  return count > 0;
}

bool LinuxPlatform::WaitForRestOfKey() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SEQUENCE_WAIT_MS);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) return false;
    if (ReadKeys(static_cast<int>(left.count()))) return true;
    RedrawIfContinued();
  }
}

void LinuxPlatform::AskKeyboardEnhancement() {
  SendDrawn();  // the question goes out without moving the terminal's cursor
  terminalOutput_.Append(ENHANCEMENT_QUERY);
  terminalOutput_.Flush();
  keys_.ForgetAnswers();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ANSWER_WAIT_MS);
  // Keys typed meanwhile go into the decoder with the answers, and stay there.
  while (!keys_.Answers().deviceAttributes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) break;
    ReadKeys(static_cast<int>(left.count()));
  }
  if (!keys_.Answers().enhancement) return;
  terminal_.PushKeyboardEnhancement();
  keys_.SetEnhanced(true);
}

void LinuxPlatform::RedrawIfContinued() {
  if (!terminal_.TakeContinued() || !renderer_ || !terminalOutput_.EverUsed()) return;
  // The shell may have written over the screen and changed the colours, the
  // cursor and the scroll region while the program was stopped: the terminal
  // is brought to a known state, cleared, and the whole screen model drawn
  // again; the flush shows the cursor in its shape.
  const ScreenModel& screen = renderer_->Screen();
  renderer_->ClearTerminal();
  std::vector<std::uint8_t> run;
  for (std::uint16_t row = 0; row < screen.Rows(); ++row) {
    for (std::uint16_t column = 0; column < screen.Columns();) {
      const std::uint8_t attr = screen.At(row, column).attr;
      const std::uint16_t start = column;
      run.clear();
      for (; column < screen.Columns() && screen.At(row, column).attr == attr; ++column) {
        run.push_back(screen.At(row, column).ch);
      }
      renderer_->WriteCharStrAtt(run.data(), static_cast<std::uint16_t>(run.size()), row, start,
                                 attr);
    }
  }
  SendDrawn();
  FlushAll();
}

void LinuxPlatform::QueryCursorPosition() {
  // The query goes out without a cursor placement after it: the answer must
  // tell where the terminal's cursor was found, and it must stay there.
  terminal_.EnterQuiet();
  SendDrawn();
  terminalOutput_.Append(CURSOR_POSITION_QUERY);
  terminalOutput_.Flush();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(CURSOR_REPORT_WAIT_MS);
  std::string reply;
  std::optional<CursorReport> report;
  bool hungUp = false;
  while (!report && !hungUp && Clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    std::uint8_t bytes[64];
    const std::size_t count =
        terminal_.Read(bytes, sizeof bytes, static_cast<int>(left.count()) + 1, hungUp);
    reply.append(reinterpret_cast<const char*>(bytes), count);
    report = FindCursorReport(reply);
  }
  terminal_.LeaveQuiet();
  const ScreenModel& screen = renderer_->Screen();
  // The bytes around the answer were typed: they are keys.
  const auto feed = [this](std::string_view typed) {
    keys_.Feed(reinterpret_cast<const std::uint8_t*>(typed.data()), typed.size());
  };
  if (!report) {
    feed(reply);
    renderer_->SetCursorPosition(screen.Rows() - 1, 0);  // taken to be on the last row
    return;
  }
  feed(std::string_view(reply).substr(0, report->begin));
  feed(std::string_view(reply).substr(report->end));
  renderer_->SetTerminalCursor(report->row, report->column);
  renderer_->SetCursorPosition(std::min<std::uint16_t>(report->row, screen.Rows() - 1),
                               std::min<std::uint16_t>(report->column, screen.Columns() - 1));
}

}  // namespace valscope
