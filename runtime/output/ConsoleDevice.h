// The console device: writes each character to the text screen through the
// video services, or to redirected standard output, and keeps the console's
// output position.
#pragma once

#include <cstdint>

#include "runtime/Types.h"
#include "runtime/output/ConsoleState.h"

namespace valscope {

class Runtime;

class ConsoleDevice {
 public:
  explicit ConsoleDevice(Runtime& rt) : rt_(rt) {}

  ConsoleState state;

  // The output device operations.
  std::uint8_t GetColumn() const;
  std::uint8_t GetWidth() const { return state.width; }
  void NewLine() { WriteChar(13); }
  void WriteChar(std::uint8_t c);
  void WriteString(const StringDescriptor& s) { WriteStringPrefix(s, s.length); }
  void WriteStringPrefix(const StringDescriptor& s, std::uint16_t n);
  void WriteBytes(const std::uint8_t* p, std::uint16_t n);

  void ConsoleEndInputLine();
  std::uint8_t GetScreenColumn() const { return static_cast<std::uint8_t>(state.column - 1); }
  // One row down at column 1, without scrolling; false at the view bottom.
  bool NextRow();
  void PlaceCursor(std::uint8_t row, std::uint8_t column);
  void SetCursor(CursorShapeSet shape);
  void HideCursor() { SetCursor(HIDDEN_CURSOR); }
  void ShowCursor() { SetCursor({state.normalCursor.start, state.normalCursor.end, true}); }
  void ShowInsertCursor() { SetCursor({state.insertCursor.start, state.insertCursor.end, true}); }
  void RefreshCursor();
  void Beep();
  bool IsTextMode() const { return true; }

  // The first operation that changes the screen calls this.
  void EnsureScreen();
  void ScrollView();

 private:
  enum class Destination { Screen, StandardOutput, Nowhere };
  Destination DestinationOf() const;
  void WriteToStandardOutput(std::uint8_t c);
  void ControlFunction(std::uint8_t code);
  void WriteGlyph(std::uint8_t c);
  void ScreenNewLine();

  Runtime& rt_;
};

}  // namespace valscope
