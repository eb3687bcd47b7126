// An in-memory stand-in for the operating system, for the tests: a screen of
// cells, a scripted key queue, standard input and output as byte buffers, and
// switches that make a service fail. DosExit ends the run by throwing
// ProcessExit, which the test catches.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "base/OutputBlock.h"
#include "platform/os2/Os2Services.h"
#include "platform/screen/ScreenModel.h"

namespace valscope {

struct ProcessExit {
  std::uint16_t code;
};

// Redirected standard output as the program writes it: the services' inline
// write front collects it in an output block, as on Linux, and the bytes move
// on into the text the tests read when the block is full and whenever the
// text is read. As in the program, the kind of standard output is fixed once
// it is first written to: collected from then on when it is not the console.
class CollectedOutput final : public OutputBlock {
 public:
  // Small, so that runs of the tests cross the block's end often.
  static constexpr std::size_t kCapacity = 1024;
  CollectedOutput() : OutputBlock(kCapacity) {}
  using OutputBlock::Open;
  // Appends the collected bytes to text and empties the block.
  void MoveTo(std::string& text);
};

// Thrown when the run waits for a key that the script does not hold.
struct KeysExhausted {};

struct VirtualHandle {
  std::uint16_t type = HANDTYPE_PIPE;
  std::uint16_t attr = 0;
  bool queryFails = false;
};

class VirtualPlatform : public Os2Services {
 public:
  VirtualPlatform();

  // Set-up of the run, before RuntimeStart.
  ProcessImage image;
  VirtualHandle handles[2];  // standard input and output
  std::string input;         // bytes of redirected standard input
  std::deque<KBDKEYINFO> keys;
  // Keys pressed only once the program waits with nothing else to read; an
  // emptied keyboard buffer does not lose them.
  std::deque<KBDKEYINFO> laterKeys;
  bool hasScreen = true;
  VIOMODEINFO mode;
  VIOCONFIGINFO config;
  bool coprocessor = true;
  bool reallocFails = false;
  bool keyboardDeviceMissing = false;
  bool keyboardQueryFails = false;
  std::uint16_t keyboardType = KEYBOARD_TYPE_ENHANCED;
  int kbdStatusBusy = 0;  // KbdSetStatus answers 447 this many times first
  std::uint16_t startRow = 0, startColumn = 0;
  VIOCURSORINFO startCursor{6, 7, 0, 0};

  // What the run did.
  ScreenModel screen;
  std::vector<std::string> calls;  // service calls worth checking, in order
  std::vector<std::uint16_t> closedHandles;
  int beeps = 0;

  // The bytes written to redirected standard output so far.
  const std::string& Output();
  void ClearOutput();

  // Both standard handles redirected to pipes (the default) or on the console.
  void RedirectBoth();
  void ConsoleBoth();
  // Queues the characters as plain keys.
  void Type(const std::string& text);
  void Key(std::uint8_t chChar, std::uint8_t chScan);
  void LaterKey(std::uint8_t chChar, std::uint8_t chScan);
  // The screen as text, one string per row, trailing blanks removed.
  std::vector<std::string> ScreenLines() const;

  ProcessImage StartInfo() override { return image; }
  std::uint16_t DosReallocSeg(std::uint16_t size) override;
  std::uint16_t DosGetMachineMode(std::uint8_t& m) override;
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

  std::uint16_t VioGetMode(VIOMODEINFO& m, std::uint16_t hvio) override;
  std::uint16_t VioSetMode(const VIOMODEINFO& m, std::uint16_t hvio) override;
  std::uint16_t VioGetConfig(std::uint16_t reserved, VIOCONFIGINFO& c, std::uint16_t hvio) override;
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

 protected:
  std::uint16_t WriteHandle(std::uint16_t handle, const void* buffer, std::uint16_t length,
                            std::uint16_t& written) override;
  std::uint16_t ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                           std::uint16_t& read) override;

 private:
  CollectedOutput collected_;
  std::string output_;
  std::size_t inputPos_ = 0;
  bool modeRead_ = false;
  bool cursorRead_ = false;
  static constexpr std::uint16_t kKeyboardHandle = 30;
};

}  // namespace valscope
