// The text mode the console works in, chosen at start-up; the key line on the
// last screen row; giving the screen back at termination.
#pragma once

#include <cstdint>

#include "platform/os2/Os2Services.h"
#include "runtime/output/ConsoleDevice.h"
#include "runtime/output/ConsoleState.h"

namespace valscope {

// One of the three text modes the device works in.
struct TextModeDescriptor {
  std::uint8_t adapterMode = 3;
  std::uint8_t fbType = FBTYPE_NOT_MONO;
  std::uint8_t colours = COLOURS_16;
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  std::uint8_t attribute = ATTR_NORMAL;
  bool mono = false;
};

// The text mode adopted at start-up, selected again at termination.
struct SavedMode {
  std::uint8_t colourFlag = 0;
  std::uint8_t width = 80;
  std::uint8_t height = 25;
};

class ScreenMode final : public ConsoleScreenMode {
 public:
  // console: the device this unit prepares and draws the key line through.
  ScreenMode(ConsoleDevice& console, Os2Services& os) : console_(console), os_(os) {}

  void PrepareConsole();
  void ResetScreenMode() override;
  void ToggleKeyLine() override;
  void RedrawKeyLine() override;
  void RestoreConsole();

 private:
  // Chooses the descriptor for a mode's colour flag, columns and rows, and
  // gives its size to the console.
  void SelectDescriptor(std::uint8_t colourFlag, std::uint16_t columns, std::uint16_t rows);
  void SetNormalCursor(std::uint16_t verticalResolution);

  ConsoleDevice& console_;
  Os2Services& os_;
  TextModeDescriptor descriptor_;
  std::uint16_t adapter_ = ADAPTER_VGA;
  std::uint16_t display_ = DISPLAY_PS2_COLOUR;
  SavedMode savedMode_;
  CursorLines startupCursor_{7, 7};
  bool keyLineOn_ = false;
};

}  // namespace valscope
