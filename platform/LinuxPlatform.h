// The services on Linux: files and pipes for the standard handles, the
// controlling terminal as keyboard and screen. Standard output and terminal
// output are collected and written before the program waits, sleeps, beeps or
// ends; standard input is read in blocks and what the program has not used
// is given back when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/KeyDecoder.h"
#include "platform/Os2Services.h"
#include "platform/OutputBuffer.h"
#include "platform/StandardInput.h"
#include "platform/StandardOutput.h"
#include "platform/Terminal.h"
#include "platform/TerminalRenderer.h"

namespace valscope {

struct LinuxPlatformOptions {
  const char* terminalPath = "/dev/tty";  // nullptr: the process has no screen
  int standardInput = 0;                  // the descriptors behind handles 0 and 1
  int standardOutput = 1;
  // Install the handlers that give the terminal back when a signal ends the
  // process, and ignore SIGPIPE so that a closed pipe is a write error.
  bool handleSignals = true;
};

class LinuxPlatform : public Os2Services {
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
  std::uint16_t DosGetHugeShift(std::uint16_t& shift) override;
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
  std::uint16_t DosWrite(std::uint16_t handle, const void* buffer, std::uint16_t length,
                         std::uint16_t& written) override;
  std::uint16_t DosRead(std::uint16_t handle, void* buffer, std::uint16_t length,
                        std::uint16_t& read) override;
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

  // What DosError and DosSetVec were last given (they have no effect here).
  std::uint16_t ErrorPopupFlag() const { return errorPopupFlag_; }
  std::uint16_t FaultHandler(FaultVector vector) const;

 private:
  int FdOf(std::uint16_t handle) const;
  // The position error of a cell outside the screen, else NO_ERROR.
  std::uint16_t PositionError(std::uint16_t row, std::uint16_t column) const;
  // Hands what the renderer has drawn to the terminal's output buffer.
  void SendDrawn();
  // Writes all collected output: standard output, then the terminal's with
  // its cursor placed.
  void FlushAll();
  // Flushes the terminal's output with its cursor placed and the colours,
  // the cursor and the scroll region given back, then its settings.
  void ReleaseTerminal();
  // Ends the process by the signal's default action after the last steps.
  [[noreturn]] void DieOfSignal(int number);
  // Reads the terminal's bytes into the key decoder, waiting up to timeoutMs
  // (-1: without limit); false when none came, also when a signal ended the
  // wait early.
  bool ReadKeys(int timeoutMs);
  // The decoder holds the start of a longer sequence: waits the short time for
  // its rest. False when nothing more came.
  bool WaitForRestOfKey();
  // Asks the terminal whether it offers the progressive keyboard enhancement
  // and turns it on when it does; typed keys that come with the answers stay
  // in the decoder.
  void AskKeyboardEnhancement();
  // After the process was stopped and continued: draws the whole screen again.
  void RedrawIfContinued();
  // Asks the terminal where its cursor is and moves the model's cursor there.
  void QueryCursorPosition();

  LinuxPlatformOptions options_;
  Terminal terminal_;
  bool utf8_;
  StandardInput standardInput_;
  StandardOutput standardOutput_;
  OutputBuffer terminalOutput_;
  std::optional<TerminalRenderer> renderer_;  // when there is a terminal
  KeyDecoder keys_;
  bool outputIsConsole_;
  bool cursorQueried_ = false;
  bool enhancementAsked_ = false;
  std::vector<int> keyboardHandles_;
  std::uint8_t modeType_ = 1;
  std::uint8_t modeColours_ = 4;
  std::uint16_t errorPopupFlag_ = 1;
  std::uint16_t faultHandlers_[3] = {0, 0, 0};
};

}  // namespace valscope
