// The console's one record: output position, screen size and view window,
// attributes, cursor shapes and the flags. The console device owns it; the
// other units read it and change it through the device's operations.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/os2/Os2Services.h"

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

// A console position, 1-based.
struct ConsolePosition {
  std::uint8_t row = 1;
  std::uint8_t column = 1;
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

struct ConsoleState {
  std::uint8_t row = 1;
  std::uint8_t column = 1;
  std::uint8_t width = 80;
  std::uint8_t height = 24;
  std::uint8_t viewTop = 1;
  std::uint8_t viewBottom = 24;
  std::uint8_t stdoutColumn = 1;
  std::uint8_t flags = 0;
  std::uint8_t textAttr = ATTR_NORMAL;
  std::uint8_t fillAttr = ATTR_NORMAL;
  std::uint8_t reverseAttr = ATTR_REVERSE;
  CursorLines normalCursor{7, 7};
  CursorLines insertCursor{4, 7};
  std::optional<CursorShapeSet> shapeSet;
  bool resetPending = false;
  bool prefixPending = false;

  bool Has(std::uint8_t flag) const { return (flags & flag) != 0; }
  void Set(std::uint8_t flag) { flags = static_cast<std::uint8_t>(flags | flag); }
  void Clear(std::uint8_t flag) { flags = static_cast<std::uint8_t>(flags & ~flag); }
  void Put(std::uint8_t flag, bool on) { on ? Set(flag) : Clear(flag); }
};

}  // namespace valscope
