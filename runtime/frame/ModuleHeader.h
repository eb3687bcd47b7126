// The constant record that describes a program module to the frame: its name
// for error reports, its variable area in the data area, its frame size and
// its option flags.
#pragma once

#include <cstdint>

namespace valscope {

class RuntimeCalls;

struct ModuleHeader {
  char name[8];
  std::uint16_t lineTable;          // 0: the module has no line-number table
  std::uint16_t variableAreaStart;  // offsets into the data area
  std::uint16_t variableAreaEnd;    // exclusive
  std::uint16_t clearedAreaStart;   // a second area to zero, up to the variable area
  std::uint16_t frameSize;
  std::uint16_t optionFlags;
  std::uint16_t codeSegment;    // selector of the module's code in error reports
  void (*code)(RuntimeCalls&);  // the module's code, entered once; never returns
};

// Option flags that may not be set together.
constexpr std::uint16_t MODULE_OPTION_CONFLICT = 0x000C;

}  // namespace valscope
