// The operating-system services that the run time calls, under their OS/2
// names and with the arguments and results the run time relies on. The Linux
// implementation serves the program; the virtual one serves the tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/InputBlock.h"
#include "base/OutputBlock.h"

namespace valscope {

// Return codes. The run time looks only at NO_ERROR, ERROR_KBD_FOCUS and
// ERROR_VIO_DETACHED; the others are what the platforms give back.
constexpr std::uint16_t NO_ERROR = 0;
constexpr std::uint16_t ERROR_INVALID_FUNCTION = 1;
constexpr std::uint16_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint16_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint16_t ERROR_WRITE_FAULT = 29;
constexpr std::uint16_t ERROR_READ_FAULT = 30;
constexpr std::uint16_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint16_t ERROR_OPEN_FAILED = 110;
constexpr std::uint16_t ERROR_VIO_ROW = 358;       // a row past the screen's edge
constexpr std::uint16_t ERROR_VIO_COL = 359;       // a column past the screen's edge
constexpr std::uint16_t ERROR_KBD_FOCUS = 447;     // keyboard busy: sleep 0 and try again
constexpr std::uint16_t ERROR_KBD_DETACHED = 464;  // no keyboard of our own
constexpr std::uint16_t ERROR_VIO_DETACHED = 465;  // no screen of our own

// What the system hands the process at its entry.
struct ProcessImage {
  std::string environment;  // NUL-terminated strings, ended by an empty one
  std::uint16_t commandLineOffset = 0;
  std::uint32_t dataAreaSize = 0;  // bytes the data area has at entry
  std::uint32_t stackTop = 0;      // offset of the stack top in the data area
  std::uint32_t stackLimit = 0;    // lowest offset the stack may reach
};

// The process image as both platforms model it: 5088 bytes of data and stack
// at entry, the stack from 5088 down to 3040.
constexpr std::uint32_t ENTRY_DATA_AREA_SIZE = 5088;
constexpr std::uint32_t ENTRY_STACK_TOP = 5088;
constexpr std::uint32_t ENTRY_STACK_LIMIT = 3040;

// The standard handles, and the default handles of the keyboard and the
// video subsystem that every Kbd and Vio call is given.
constexpr std::uint16_t STDIN_HANDLE = 0;
constexpr std::uint16_t STDOUT_HANDLE = 1;
constexpr std::uint16_t KBD_HANDLE = 0;
constexpr std::uint16_t VIO_HANDLE = 0;

// DosReallocSeg: the size 0 asks for a whole segment of 65536 bytes.
constexpr std::uint16_t SEGMENT_SIZE_64K = 0;
// DosGetMachineMode.
constexpr std::uint8_t MACHINE_MODE_PROTECTED = 1;
// DosDevConfig: the item that tells whether a numeric coprocessor is present.
constexpr std::uint16_t DEVCONFIG_COPROCESSOR = 3;
// DosGetHugeShift: in protected mode the selectors of a huge segment's 64 KB
// pieces lie 8 apart, a shift count of 3.
constexpr std::uint16_t HUGE_SHIFT_COUNT = 3;
// DosError: device errors come back as return codes, or the system's
// hard-error pop-ups show them.
constexpr std::uint16_t HARD_ERROR_POP_UPS_OFF = 0;
constexpr std::uint16_t HARD_ERROR_POP_UPS_ON = 1;
// DosExit: the action that ends every thread of the process.
constexpr std::uint16_t EXIT_ALL_THREADS = 1;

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

// DosOpen of the keyboard device: open it if it exists (fail otherwise),
// read-only, deny none, not inherited, errors to the caller, write-through.
constexpr char KEYBOARD_DEVICE_NAME[] = "KBD$";
constexpr std::uint16_t OPEN_IF_EXISTS = 0x0001;
enum OpenMode : std::uint16_t {
  OPEN_MODE_READ_ONLY = 0x0000,
  OPEN_MODE_DENY_NONE = 0x0040,
  OPEN_MODE_NO_INHERIT = 0x0080,
  OPEN_MODE_FAIL_ERRORS = 0x2000,
  OPEN_MODE_WRITE_THROUGH = 0x4000,
};
constexpr std::uint16_t OPEN_MODE_KEYBOARD = OPEN_MODE_READ_ONLY | OPEN_MODE_DENY_NONE |
                                             OPEN_MODE_NO_INHERIT | OPEN_MODE_FAIL_ERRORS |
                                             OPEN_MODE_WRITE_THROUGH;
// The action DosOpen reports for a device that was there.
constexpr std::uint16_t OPEN_ACTION_EXISTED = 1;
// DosDevIOCtl: the keyboard category and its query of the keyboard type,
// whose first data word is 0 for a standard keyboard, non-zero for an
// enhanced one.
constexpr std::uint16_t KBD_CATEGORY = 4;
constexpr std::uint16_t KBD_GET_TYPE = 0x77;
constexpr std::uint16_t KEYBOARD_TYPE_STANDARD = 0;
constexpr std::uint16_t KEYBOARD_TYPE_ENHANCED = 1;

// DosSetSigHandler: the signals and the action that ignores them.
constexpr std::uint16_t SIGNAL_CTRL_C = 1;
constexpr std::uint16_t SIGNAL_CTRL_BREAK = 4;
constexpr std::uint16_t SIGNAL_ACTION_IGNORE = 1;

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

// KbdCharIn's wait flag.
constexpr std::uint16_t KBD_WAIT = 0;
constexpr std::uint16_t KBD_NO_WAIT = 1;

struct KBDINFO {
  std::uint16_t cb = 10;
  std::uint16_t fsMask = 0;  // KBD_BINARY_MODE
  std::uint16_t chTurnAround = 0;
  std::uint16_t fsInterim = 0;
  std::uint16_t fsState = 0;
};
constexpr std::uint16_t KBD_BINARY_MODE = 0x0004;

struct VIOMODEINFO {
  std::uint16_t cb = 12;
  std::uint8_t fbType = 0;  // ModeType bits
  std::uint8_t color = 0;   // ModeColours
  std::uint16_t col = 0;
  std::uint16_t row = 0;
  std::uint16_t hres = 0;
  std::uint16_t vres = 0;
};
// The length of the mode record that VioSetMode is given: up to the rows.
constexpr std::uint16_t VIOMODEINFO_SET_LENGTH = 8;

// Bits of VIOMODEINFO's fbType; all clear is the monochrome adapter's mode.
enum ModeType : std::uint8_t {
  FBTYPE_NOT_MONO = 0x01,
  FBTYPE_GRAPHICS = 0x02,
  FBTYPE_NO_COLOUR_BURST = 0x04,
};
// VIOMODEINFO's color: the number of colour bits.
enum ModeColours : std::uint8_t {
  COLOURS_NONE = 0,
  COLOURS_2 = 1,
  COLOURS_4 = 2,
  COLOURS_16 = 4,
};

struct VIOCONFIGINFO {
  std::uint16_t cb = 10;
  std::uint16_t adapter = 0;  // AdapterType
  std::uint16_t display = 0;  // DisplayType
  std::uint32_t cbMemory = 0;
};

enum AdapterType : std::uint16_t {
  ADAPTER_MONOCHROME = 0,
  ADAPTER_CGA = 1,  // colour graphics adapter
  ADAPTER_EGA = 2,  // enhanced graphics adapter
  ADAPTER_VGA = 3,  // video graphics array
};
enum DisplayType : std::uint16_t {
  DISPLAY_MONOCHROME = 0,
  DISPLAY_COLOUR = 1,
  DISPLAY_ENHANCED_COLOUR = 2,
  DISPLAY_PS2_MONOCHROME = 3,
  DISPLAY_PS2_COLOUR = 4,
};

struct VIOCURSORINFO {
  std::uint16_t yStart = 0;
  std::uint16_t cEnd = 0;
  std::uint16_t cx = 0;
  std::uint16_t attr = 0;  // CURSOR_HIDDEN, or the attribute of a visible cursor
};
constexpr std::uint16_t CURSOR_HIDDEN = 0xFFFF;

// Cell attributes: light grey on black, and its reverse.
constexpr std::uint8_t ATTR_NORMAL = 0x07;
constexpr std::uint8_t ATTR_REVERSE = 0x70;

// VioScrollUp: a line count that clears the whole rectangle, and a bottom row
// or right column that reaches the edge of the screen.
constexpr std::uint16_t VIO_CLEAR_LINES = 0xFFFF;
constexpr std::uint16_t VIO_TO_EDGE = 0xFFFF;

// VioPopUp's options: do not wait for the pop-up screen, open it opaque.
constexpr std::uint16_t VIO_POPUP_NO_WAIT_OPAQUE = 0;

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
  // The same on every platform: the shift is fixed in protected mode.
  std::uint16_t DosGetHugeShift(std::uint16_t& shift) {
    shift = HUGE_SHIFT_COUNT;
    return NO_ERROR;
  }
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
  // The door to the kernel for every handle. A short run for redirected
  // standard output that the platform collects in a block
  // (CollectStandardOutput) is stored there at once, without a call; every
  // other write goes on in DosWriteOnward, the last thing done, so that the
  // short run's way needs no frame.
  std::uint16_t DosWrite(std::uint16_t handle, const void* buffer, std::uint16_t length,
                         std::uint16_t& written) {
    if (handle == STDOUT_HANDLE &&
        standardOutput_->TryAppendShort(static_cast<const char*>(buffer), length)) {
      written = length;
      return NO_ERROR;
    }
    return DosWriteOnward(handle, buffer, length, written);
  }
  // DosWrite of the first length bytes of a padded run, whose bytes are
  // also at buffer: collected as one word store when the block has room,
  // otherwise written from buffer as any other run.
  [[gnu::always_inline]] std::uint16_t DosWrite(std::uint16_t handle, PaddedRun run,
                                                const void* buffer, std::uint16_t length,
                                                std::uint16_t& written) {
    if (handle == STDOUT_HANDLE && standardOutput_->TryAppendPadded(run, length)) {
      written = length;
      return NO_ERROR;
    }
    return DosWriteOnward(handle, buffer, length, written);
  }
  // The same door for reads. A read of redirected standard input that the
  // platform looks at ahead in a block (ReadStandardInputFrom) takes its run
  // from there at once, without the platform's virtual call, while the block
  // holds bytes; every other read is the platform's ReadHandle.
  std::uint16_t DosRead(std::uint16_t handle, void* buffer, std::uint16_t length,
                        std::uint16_t& read) {
    if (handle == STDIN_HANDLE && standardInput_ != nullptr && standardInput_->Available() != 0) {
      read = static_cast<std::uint16_t>(
          standardInput_->Take(static_cast<std::uint8_t*>(buffer), length));
      return NO_ERROR;
    }
    return ReadHandle(handle, buffer, length, read);
  }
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

 protected:
  // DosWrite's work, for the writes that are not stored at once.
  virtual std::uint16_t WriteHandle(std::uint16_t handle, const void* buffer, std::uint16_t length,
                                    std::uint16_t& written) = 0;
  // The block that collects redirected standard output; null: none.
  void CollectStandardOutput(OutputBlock* block) {
    standardOutput_ = block != nullptr ? block : &noBlock_;
  }
  // DosRead's work, for the reads that are not taken from the block at once.
  virtual std::uint16_t ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                                   std::uint16_t& read) = 0;
  // The block that redirected standard input is looked at ahead in, whose
  // runs need nothing more of the platform than their taking; null: none.
  void ReadStandardInputFrom(InputBlock* block) { standardInput_ = block; }

 private:
  // A longer run for the block, stored at once when it fits; anything else,
  // the platform's WriteHandle.
  std::uint16_t DosWriteOnward(std::uint16_t handle, const void* buffer, std::uint16_t length,
                               std::uint16_t& written);

  // The block of a platform that collects none: never opened, so that it
  // takes no run and every write goes on to DosWriteOnward, as when there was
  // no block. The inline front offers every run to a block without asking
  // whether there is one.
  class NoOutputBlock final : public OutputBlock {
   public:
    NoOutputBlock() : OutputBlock(0) {}
  };
  NoOutputBlock noBlock_;
  OutputBlock* standardOutput_ = &noBlock_;
  InputBlock* standardInput_ = nullptr;
};

}  // namespace valscope
