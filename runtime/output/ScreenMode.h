// The text mode the console works in, chosen at start-up; the key line on the
// last screen row; giving the screen back at termination.
#pragma once

#include <cstdint>

#include "platform/Os2Services.h"

namespace valscope {

class Runtime;
struct ConsoleState;

class ScreenMode {
 public:
  explicit ScreenMode(Runtime& rt) : rt_(rt) {}

  void PrepareConsole();
  void ResetScreenMode();
  void ToggleKeyLine();
  void RedrawKeyLine();
  void RestoreConsole();

 private:
  // Chooses the descriptor for a mode's colour flag, columns and rows, and
  // takes its size into the console record.
  void SelectDescriptor(std::uint8_t colourFlag, std::uint16_t columns, std::uint16_t rows);
  void SetNormalCursor(std::uint16_t verticalResolution);

  Runtime& rt_;
};

}  // namespace valscope
