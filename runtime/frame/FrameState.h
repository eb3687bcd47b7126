// Process state kept by the frame.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace valscope {

constexpr std::uint32_t DATA_AREA_SIZE = 65536;
constexpr std::uint16_t STRING_SPACE_END = 65534;  // the last even byte of the data area
constexpr std::uint16_t FPU_CONTROL_WORD = 0x1330;

enum class ExitRoutine { Run, Quick };

// Where a processor fault goes: the start-up handler until the run time's own
// handlers are installed.
enum class FaultHandler : std::uint16_t { None, Startup, Runtime };

// The converter's call into the run time that is under way.
struct CallSite {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// Bit 0 of an inherited handle's flag byte: the handle is open.
constexpr std::uint8_t HANDLE_FLAG_OPEN = 0x01;

// What start-up finds out about the process's console, read by the units
// that use the screen or the keyboard.
struct ProcessFacts {
  bool detached = false;          // no screen of its own; reports go to a pop-up
  bool enhancedKeyboard = false;  // the keyboard reports a non-zero type
};

struct FloatingPointUnit {
  bool present = false;
  std::uint16_t control = 0x037F;
  void Reset() { control = FPU_CONTROL_WORD; }
};

struct FrameState {
  std::uint16_t currentError = 0;
  ProcessFacts facts;
  std::array<std::uint8_t, 40> handleFlags{};
  std::uint16_t combinedOptions = 0;
  std::uint16_t hugeShift = 0;
  ExitRoutine exitRoutine = ExitRoutine::Run;
  FaultHandler divideHandler = FaultHandler::None;
  FaultHandler overflowHandler = FaultHandler::None;
  FloatingPointUnit fpu;
  std::string environment;
  std::uint32_t dataAreaSize = 0;
  std::uint32_t stackTop = 0;
  std::uint32_t stackLimit = 0;
  std::uint16_t stringSpaceBegin = 0;
  std::uint16_t stringSpaceEnd = 0;
  CallSite location;
};

}  // namespace valscope
