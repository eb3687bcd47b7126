// The console's one record: output position, screen size and view window,
// attributes, cursor shapes, the text mode in force and the flags.
#pragma once

#include <cstdint>
#include <optional>

namespace valscope {

enum ConsoleFlags : std::uint8_t {
  InputRedirected = 0x01,
  OutputRedirected = 0x02,
  PrinterCopy = 0x04,  // never set in this program
  KeyLineBusy = 0x08,
  EditorEcho = 0x10,
  EditorRaw = 0x20,
  ScreenReady = 0x40,
  StartedOnLastRow = 0x80,
};

struct CursorLines {
  std::uint8_t start = 7;
  std::uint8_t end = 7;
};

struct CursorShapeSet {
  std::uint8_t start = 7;
  std::uint8_t end = 7;
  bool visible = false;
  bool operator==(const CursorShapeSet&) const = default;
};
constexpr CursorShapeSet HIDDEN_CURSOR{7, 7, false};

// One of the three text modes the device works in.
struct TextModeDescriptor {
  std::uint8_t adapterMode = 3;
  std::uint8_t fbType = 1;
  std::uint8_t colours = 4;
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  std::uint8_t attribute = 7;
  bool mono = false;
};

struct SavedMode {
  std::uint8_t screenMode = 0;
  std::uint8_t colourFlag = 0;
  std::uint8_t width = 80;
  std::uint8_t height = 25;
  bool operator==(const SavedMode&) const = default;
};

struct ConsoleState {
  std::uint8_t row = 1;
  std::uint8_t column = 1;
  std::uint8_t width = 80;
  std::uint8_t height = 24;
  std::uint8_t viewTop = 1;
  std::uint8_t viewBottom = 24;
  std::uint8_t stdoutColumn = 1;
  std::uint8_t flags = 0;
  std::uint8_t textAttr = 7;
  std::uint8_t fillAttr = 7;
  std::uint8_t reverseAttr = 0x70;
  CursorLines normalCursor{7, 7};
  CursorLines insertCursor{4, 7};
  CursorLines startupCursor{7, 7};
  std::optional<CursorShapeSet> shapeSet;
  SavedMode savedMode;
  SavedMode currentMode;
  TextModeDescriptor descriptor;
  std::uint8_t adapterType = 3;
  std::uint8_t displayType = 4;
  bool resetPending = false;
  bool prefixPending = false;
  bool keyLineOn = false;

  bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
  void Set(std::uint8_t flag) { flags = static_cast<std::uint8_t>(flags | flag); }
  void Clear(std::uint8_t flag) { flags = static_cast<std::uint8_t>(flags & ~flag); }
};

}  // namespace valscope
