// The services on Linux: files and pipes for the standard handles, the
// controlling terminal as keyboard and screen. Standard output and terminal
// output are collected and written before the program waits, sleeps, beeps or
// ends; standard input is read in blocks and what the program has not used
// is given back when it ends. This file maps the services; the terminal's
// session, the standard handles and the signals each have their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/Teletype.h"
#include "platform/os2/Os2Services.h"
#include "platform/posix/OutputChannel.h"
#include "platform/posix/ProcessSignals.h"
#include "platform/posix/ReaderBacklog.h"
#include "platform/posix/StandardInput.h"
#include "platform/terminal/TerminalSession.h"

namespace valscope {

// TERM as the environment gives it; nothing when it is unset.
std::optional<std::string> TerminalTypeOfEnvironment();

struct LinuxPlatformOptions {
  const char* terminalPath = "/dev/tty";  // nullptr: the process has no screen
  std::optional<std::string> terminalType = TerminalTypeOfEnvironment();
  int standardInput = 0;  // the descriptors behind handles 0 and 1, and for messages
  int standardOutput = 1;
  int standardError = 2;
  // Install the handlers that give the terminal back when a signal ends the
  // process, and ignore SIGPIPE so that a closed pipe is a write error.
  bool handleSignals = true;
};

class LinuxPlatform final : public Os2Services, private SignalResponder {
 public:
  explicit LinuxPlatform(const LinuxPlatformOptions& options = {});
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  ProcessImage StartInfo() override;

  std::uint16_t DosReallocSeg(std::uint16_t size) override;
  std::uint16_t DosGetMachineMode(std::uint8_t& mode) override;
  std::uint16_t DosDevConfig(std::uint8_t& value, std::uint16_t item) override;
  std::uint16_t DosSetVec(std::uint16_t vector, std::uint16_t handler) override;
  std::uint16_t DosError(std::uint16_t flag) override;
  std::uint16_t DosQHandType(std::uint16_t handle, std::uint16_t& type,
                             std::uint16_t& attr) override;
  std::uint16_t DosOpen(const char* name, std::uint16_t& handle, std::uint16_t& action,
                        std::uint16_t openFlag, std::uint16_t openMode) override;
  std::uint16_t DosDevIOCtl(void* data, std::uint16_t dataLength, const void* parm,
                            std::uint16_t function, std::uint16_t category,
                            std::uint16_t handle) override;
  std::uint16_t DosClose(std::uint16_t handle) override;
  std::uint16_t DosSetSigHandler(std::uint16_t signal, std::uint16_t action) override;
  std::uint16_t DosSleep(std::uint32_t milliseconds) override;
  [[noreturn]] void DosExit(std::uint16_t action, std::uint16_t code) override;

  std::uint16_t DosBeep(std::uint16_t frequency, std::uint16_t milliseconds) override;

  std::uint16_t KbdSetStatus(const KBDINFO& info, std::uint16_t hkbd) override;
  std::uint16_t KbdCharIn(KBDKEYINFO& key, std::uint16_t wait, std::uint16_t hkbd) override;
  std::uint16_t KbdFlushBuffer(std::uint16_t hkbd) override;

  std::uint16_t VioGetMode(VIOMODEINFO& mode, std::uint16_t hvio) override;
  std::uint16_t VioSetMode(const VIOMODEINFO& mode, std::uint16_t hvio) override;
  std::uint16_t VioGetConfig(std::uint16_t reserved, VIOCONFIGINFO& config,
                             std::uint16_t hvio) override;
  std::uint16_t VioGetCurPos(std::uint16_t& row, std::uint16_t& column,
                             std::uint16_t hvio) override;
  std::uint16_t VioSetCurPos(std::uint16_t row, std::uint16_t column, std::uint16_t hvio) override;
  std::uint16_t VioGetCurType(VIOCURSORINFO& cursor, std::uint16_t hvio) override;
  std::uint16_t VioSetCurType(const VIOCURSORINFO& cursor, std::uint16_t hvio) override;
  std::uint16_t VioWrtCharStrAtt(const std::uint8_t* text, std::uint16_t length, std::uint16_t row,
                                 std::uint16_t column, std::uint8_t attr,
                                 std::uint16_t hvio) override;
  std::uint16_t VioWrtNCell(const std::uint8_t cell[2], std::uint16_t count, std::uint16_t row,
                            std::uint16_t column, std::uint16_t hvio) override;
  std::uint16_t VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                            std::uint16_t right, std::uint16_t lines, const std::uint8_t cell[2],
                            std::uint16_t hvio) override;
  std::uint16_t VioPopUp(std::uint16_t& wait, std::uint16_t hvio) override;
  std::uint16_t VioEndPopUp(std::uint16_t hvio) override;

 private:
  LinuxPlatform(const LinuxPlatformOptions& options, const TerminalSessionOptions& session);

  // What a signal does to the platform (from the signal handlers).
  void BeforeEnd() override;
  bool StopAsked() override;
  void AfterContinue() override;
  void WindowChanged() override;

  // A keyboard service: error 447 without a terminal, else the service.
  template <class Service>
  std::uint16_t OnKeyboard(Service&& service);
  // A video service: error 465 without a screen, else the service on the
  // renderer.
  template <class Service>
  std::uint16_t OnScreen(Service&& service);
  // A video service that draws: the window's size checked first, what it
  // drew handed to the terminal's output after.
  template <class Service>
  std::uint16_t DrawOnScreen(Service&& service);

  // DosWrite's work: a run for redirected standard output that needs the
  // block written first, and every write to the terminal or another handle.
  std::uint16_t WriteHandle(std::uint16_t handle, const void* buffer, std::uint16_t length,
                            std::uint16_t& written) override;
  // DosRead's work: a read of standard input when the block has nothing
  // (or when each read is the teletype's), and every read of another handle.
  std::uint16_t ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                           std::uint16_t& read) override;
  int FdOf(std::uint16_t handle) const;
  // The position error of a cell outside the screen, else NO_ERROR.
  std::uint16_t PositionError(std::uint16_t row, std::uint16_t column);
  // Writes all collected output: standard output, then the terminal's with
  // its cursor placed. A failed write of standard output ends the process.
  void FlushAll();
  // True, once the reader has had its moment, when standard output was
  // written since the last call and its reader may share the terminal.
  bool TakeReaderOutput();
  // A write of standard output that did not succeed ends the process: by
  // SIGPIPE for a closed pipe (unless SIGPIPE came ignored), with exit code 1
  // and a message otherwise.
  void CheckStandardOutput(WriteStatus status);
  // The one clean-up of the run, for every end (DosExit, a signal sent by
  // the program itself, the destructor): the standard input given back, the
  // standard output written, the terminal's ending and its settings.
  // Idempotent; returns how standard output's last write went.
  WriteStatus Finish();
  [[noreturn]] void DieOfSignal(int number);
  // The terminal has gone away (a read found it hung up): the run ends
  // without another byte or setting for it, by SIGHUP as a hang-up ends
  // every program at that terminal, or, when SIGHUP came ignored, with exit
  // code 1 and one line on standard error.
  [[noreturn]] void EndWithoutTerminal();
  [[noreturn]] void FailWrite(int error);

  LinuxPlatformOptions options_;
  // The signals the process came with ignored (found as the handlers are
  // installed, first of all).
  const StartedSignals startedSignals_;
  // A closed pipe ends the process by SIGPIPE, as for any Unix tool, unless
  // the process was started with SIGPIPE ignored: then it is a failed write
  // like any other.
  const bool brokenPipeIsSignal_;
  // The same for SIGHUP when the terminal goes away. (Both are taken from
  // the started signals once: asked there at each write's check instead,
  // the write path grows and the compiler inlines less of the batch loop,
  // 14 instructions a line more.)
  const bool hangUpIsSignal_;
  TerminalSession session_;
  Teletype teletype_;
  StandardInput standardInput_;
  OutputChannel standardOutput_;
  // What standard output's reader has not read yet, where that can be told.
  ReaderBacklog standardOutputBacklog_;
  bool outputIsConsole_;
  // Standard output's reader may write to the terminal (valscope | tee log):
  // before a line is read the echo follows the terminal's cursor.
  const bool followsReader_;
  bool readerMayHaveWritten_ = false;
  bool cursorQueried_ = false;
  bool finished_ = false;
  WriteStatus finishStatus_ = WriteStatus::Ok;
  std::vector<int> keyboardHandles_;
  std::uint8_t modeType_ = FBTYPE_NOT_MONO;
  std::uint8_t modeColours_ = COLOURS_16;
};

}  // namespace valscope
