// The operating-system services that the run time calls, under their OS/2
// names and with the arguments and results the run time relies on. The Linux
// implementation serves the program; the virtual one serves the tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace valscope {

// Return codes the run time looks at.
constexpr std::uint16_t NO_ERROR = 0;
constexpr std::uint16_t ERROR_KBD_FOCUS = 447;     // keyboard busy: sleep 0 and try again
constexpr std::uint16_t ERROR_VIO_DETACHED = 465;  // no screen of our own

// What the system hands the process at its entry.
struct ProcessImage {
  std::string environment;  // NUL-terminated strings, ended by an empty one
  std::uint16_t commandLineOffset = 0;
  std::uint32_t dataAreaSize = 0;  // bytes the data area has at entry
  std::uint32_t stackTop = 0;      // offset of the stack top in the data area
  std::uint32_t stackLimit = 0;    // lowest offset the stack may reach
};

// DosQHandType results.
enum HandleType : std::uint16_t {
  HANDTYPE_FILE = 0,
  HANDTYPE_DEVICE = 1,
  HANDTYPE_PIPE = 2,
};
enum DeviceAttr : std::uint16_t {
  DEVATTR_STDIN = 0x0001,
  DEVATTR_STDOUT = 0x0002,
  DEVATTR_NUL = 0x0004,
};

// Processor fault vectors for DosSetVec.
enum FaultVector : std::uint16_t {
  VECTOR_DIVIDE = 0,
  VECTOR_OVERFLOW = 4,
  VECTOR_COPROCESSOR = 16,
};

struct KBDKEYINFO {
  std::uint8_t chChar = 0;
  std::uint8_t chScan = 0;
  std::uint8_t fbStatus = 0;  // 0: no key
  std::uint8_t bNlsShift = 0;
  std::uint16_t fsState = 0;
  std::uint32_t time = 0;
};

struct KBDINFO {
  std::uint16_t cb = 10;
  std::uint16_t fsMask = 0;  // 0x0004: binary mode
  std::uint16_t chTurnAround = 0;
  std::uint16_t fsInterim = 0;
  std::uint16_t fsState = 0;
};
constexpr std::uint16_t KBD_BINARY_MODE = 0x0004;

struct VIOMODEINFO {
  std::uint16_t cb = 12;
  std::uint8_t fbType = 0;
  std::uint8_t color = 0;
  std::uint16_t col = 0;
  std::uint16_t row = 0;
  std::uint16_t hres = 0;
  std::uint16_t vres = 0;
};

struct VIOCONFIGINFO {
  std::uint16_t cb = 10;
  std::uint16_t adapter = 0;
  std::uint16_t display = 0;
  std::uint32_t cbMemory = 0;
};

struct VIOCURSORINFO {
  std::uint16_t yStart = 0;
  std::uint16_t cEnd = 0;
  std::uint16_t cx = 0;
  std::uint16_t attr = 0;  // 0xFFFF: hidden
};

class Os2Services {
 public:
  virtual ~Os2Services() = default;

  // What the process receives at its entry.
  virtual ProcessImage StartInfo() = 0;

  // Kernel services.
  virtual std::uint16_t DosReallocSeg(std::uint16_t size) = 0;  // size 0 means 65536
  virtual std::uint16_t DosGetMachineMode(std::uint8_t& mode) = 0;
  virtual std::uint16_t DosDevConfig(std::uint8_t& value, std::uint16_t item) = 0;
  virtual std::uint16_t DosSetVec(std::uint16_t vector, std::uint16_t handler) = 0;
  virtual std::uint16_t DosError(std::uint16_t flag) = 0;
  virtual std::uint16_t DosGetHugeShift(std::uint16_t& shift) = 0;
  virtual std::uint16_t DosQHandType(std::uint16_t handle, std::uint16_t& type,
                                     std::uint16_t& attr) = 0;
  virtual std::uint16_t DosOpen(const char* name, std::uint16_t& handle, std::uint16_t& action,
                                std::uint16_t openFlag, std::uint16_t openMode) = 0;
  virtual std::uint16_t DosDevIOCtl(void* data, std::uint16_t dataLength, const void* parm,
                                    std::uint16_t function, std::uint16_t category,
                                    std::uint16_t handle) = 0;
  virtual std::uint16_t DosClose(std::uint16_t handle) = 0;
  virtual std::uint16_t DosSetSigHandler(std::uint16_t signal, std::uint16_t action) = 0;
  virtual std::uint16_t DosSleep(std::uint32_t milliseconds) = 0;
  [[noreturn]] virtual void DosExit(std::uint16_t action, std::uint16_t code) = 0;
  // DosExit for callers that must not go on, whatever the implementation.
  [[noreturn]] void Exit(std::uint16_t action, std::uint16_t code) {
    DosExit(action, code);
    std::abort();
  }
  virtual std::uint16_t DosWrite(std::uint16_t handle, const void* buffer, std::uint16_t length,
                                 std::uint16_t& written) = 0;
  virtual std::uint16_t DosRead(std::uint16_t handle, void* buffer, std::uint16_t length,
                                std::uint16_t& read) = 0;
  virtual std::uint16_t DosBeep(std::uint16_t frequency, std::uint16_t milliseconds) = 0;

  // Keyboard services (keyboard handle 0).
  virtual std::uint16_t KbdSetStatus(const KBDINFO& info, std::uint16_t hkbd) = 0;
  virtual std::uint16_t KbdCharIn(KBDKEYINFO& key, std::uint16_t wait, std::uint16_t hkbd) = 0;
  virtual std::uint16_t KbdFlushBuffer(std::uint16_t hkbd) = 0;

  // Video services (video handle 0). Rows and columns are 0-based.
  virtual std::uint16_t VioGetMode(VIOMODEINFO& mode, std::uint16_t hvio) = 0;
  virtual std::uint16_t VioSetMode(const VIOMODEINFO& mode, std::uint16_t hvio) = 0;
  virtual std::uint16_t VioGetConfig(std::uint16_t reserved, VIOCONFIGINFO& config,
                                     std::uint16_t hvio) = 0;
  virtual std::uint16_t VioGetCurPos(std::uint16_t& row, std::uint16_t& column,
                                     std::uint16_t hvio) = 0;
  virtual std::uint16_t VioSetCurPos(std::uint16_t row, std::uint16_t column,
                                     std::uint16_t hvio) = 0;
  virtual std::uint16_t VioGetCurType(VIOCURSORINFO& cursor, std::uint16_t hvio) = 0;
  virtual std::uint16_t VioSetCurType(const VIOCURSORINFO& cursor, std::uint16_t hvio) = 0;
  virtual std::uint16_t VioWrtCharStrAtt(const std::uint8_t* text, std::uint16_t length,
                                         std::uint16_t row, std::uint16_t column, std::uint8_t attr,
                                         std::uint16_t hvio) = 0;
  virtual std::uint16_t VioWrtNCell(const std::uint8_t cell[2], std::uint16_t count,
                                    std::uint16_t row, std::uint16_t column,
                                    std::uint16_t hvio) = 0;
  virtual std::uint16_t VioScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                                    std::uint16_t right, std::uint16_t lines,
                                    const std::uint8_t cell[2], std::uint16_t hvio) = 0;
  virtual std::uint16_t VioPopUp(std::uint16_t& wait, std::uint16_t hvio) = 0;
  virtual std::uint16_t VioEndPopUp(std::uint16_t hvio) = 0;
};

}  // namespace valscope
