// Draws the text screen on a terminal: every video call updates the screen
// model and appends the control sequences that show the change. It tracks
// where the terminal's cursor is, which colours are selected and which scroll
// region is set, so that it sends a cursor move, a colour change or a new
// region only when one is needed. The cursor's position, visibility and style
// follow the model when the output is about to be sent, so that a cursor
// hidden and shown again in between costs nothing. The bytes are collected
// until the caller takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ScreenModel.h"

namespace valscope {

enum class GlyphSet {
  Utf8,   // code page 437 glyphs as their Unicode characters
  Ascii,  // 32 to 126 as themselves, everything else as '?'
};

// The cursor shape that the screen reports before the program sets one; it
// is shown in the terminal's own cursor style.
constexpr CursorShape STARTUP_CURSOR{14, 15, true};

// The SGR sequence for a screen attribute: 7 is the terminal's default
// colours, 0x70 reverse video, any other the 16-colour codes (foreground in
// the low nibble, background in bits 4 to 6, blink in bit 7).
std::string AttributeSgr(std::uint8_t attr);

class TerminalRenderer {
 public:
  // Asked before a scroll relies on the scroll region set earlier: true when
  // the terminal may have dropped it since (its window changed size, or the
  // process was stopped and the terminal given back).
  using RegionLostCheck = std::function<bool()>;

  // The terminal's size; the screen model starts with the same size. The
  // terminal is taken to have no scroll region at first.
  TerminalRenderer(std::uint16_t columns, std::uint16_t rows, GlyphSet glyphs,
                   RegionLostCheck regionLost = {});

  const ScreenModel& Screen() const { return screen_; }

  // The terminal has reported where its cursor is.
  void SetTerminalCursor(std::uint16_t row, std::uint16_t column);

  // A new text mode: the model takes the size and is blank; the part of the
  // terminal that it covers is cleared.
  void SetMode(std::uint16_t columns, std::uint16_t rows);
  std::uint16_t WriteCharStrAtt(const std::uint8_t* text, std::uint16_t length, std::uint16_t row,
                                std::uint16_t column, std::uint8_t attr);
  std::uint16_t WriteNCell(Cell cell, std::uint16_t count, std::uint16_t row, std::uint16_t column);
  bool ScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                std::uint16_t lines, Cell fill);
  // Move the model's cursor and change its shape; the terminal's cursor
  // follows at the next PlaceTerminalCursor, so that only the final position
  // and shape are sent.
  bool SetCursorPosition(std::uint16_t row, std::uint16_t column);
  void SetCursorShape(CursorShape shape);

  // Bytes written to the console as text: at the cursor, CR to column 1, LF
  // one row down (the whole screen scrolls at the last row), BS one left, TAB
  // to the next multiple of 8, BEL rings; the rest are glyphs with attribute 7.
  void ConsoleWrite(const std::uint8_t* bytes, std::size_t count);
  void Bell();

  // Puts the terminal's cursor where the model's is and shows or hides it in
  // the model's shape (before the output is sent).
  void PlaceTerminalCursor();
  // Puts the terminal's cursor where the model's is, then gives back what
  // the drawing has changed: the default colours, a visible cursor in the
  // terminal's own style, and the whole screen as scroll region with the
  // cursor kept where it is.
  void AppendRestore();
  // Brings a terminal in an unknown state (the process was stopped and
  // continued) to default colours, a visible cursor in its own style and no
  // scroll region, and clears it. The model is kept, to be drawn again.
  void ClearTerminal();
  // The bytes collected so far; the collection starts again empty.
  std::string TakeOutput();

 private:
  enum class CursorStyle { Default, Block };

  void DrawRun(std::uint16_t row, std::uint16_t column, std::size_t count);
  void DrawRow(std::uint16_t row, std::uint16_t first, std::uint16_t last);
  void MoveTo(std::uint16_t row, std::uint16_t column);
  void MoveToModelCursor();
  void ShowShape(CursorShape shape);
  void SetScrollRegion(std::uint16_t top, std::uint16_t bottom);
  void NoteRegion(std::uint16_t top, std::uint16_t bottom);
  bool RegionIsWholeScreen() const;
  void SelectAttribute(std::uint8_t attr);
  void AppendGlyph(std::uint8_t ch);

  ScreenModel screen_;
  std::uint16_t termColumns_;
  std::uint16_t termRows_;
  GlyphSet glyphs_;
  std::string out_;
  // What the terminal shows now, as far as it is known.
  bool cursorKnown_ = false;
  std::uint16_t cursorRow_ = 0;
  std::uint16_t cursorColumn_ = 0;
  bool attrKnown_ = false;
  std::uint8_t attr_ = 7;
  bool cursorVisible_ = true;
  CursorStyle cursorStyle_ = CursorStyle::Default;
  // The scroll region, rows regionTop_ to regionBottom_; unknown after the
  // check has said that the terminal may have dropped it.
  bool regionKnown_ = true;
  std::uint16_t regionTop_ = 0;
  std::uint16_t regionBottom_;
  RegionLostCheck regionLost_;
};

}  // namespace valscope
