// Draws the text screen on a terminal window: every video call updates the
// screen model and appends the control sequences, from the terminal's own
// capabilities, that show the change.
//
// The model is placed on the window as it fits. A window at least as tall as
// the model shows it from its top left; the rest of the window stays blank,
// and columns beyond the window's right edge are cut off, never wrapped. A
// window with fewer rows keeps the model's last row (the key line) on its own
// last row and shows a band of the rows above it in the rows above that: the
// band sits at the bottom of the screen and moves up only while the cursor
// is above it, so the row with the cursor and the key line are always shown;
// rows that leave the band at its top go into the terminal's scrollback as
// scrolled rows do. After a change of the window's size the placement is
// chosen again and everything is drawn anew.
//
// The renderer tracks where the terminal's cursor is, which attribute is
// selected and which scroll region is set, so that it sends a cursor move, an
// attribute change or a new region only when one is needed. The cursor's
// position, visibility and style follow the model when the output is about
// to be sent, so that a cursor hidden and shown again in between costs
// nothing. The bytes are collected until the caller takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ScreenModel.h"
#include "platform/TerminalCapabilities.h"

namespace valscope {

enum class GlyphSet {
  Utf8,   // code page 437 glyphs as their Unicode characters
  Ascii,  // 32 to 126 as themselves, everything else as '?'
};

// The cursor shape that the screen reports before the program sets one; it
// is shown in the terminal's own cursor style.
constexpr CursorShape STARTUP_CURSOR{14, 15, true};

class TerminalRenderer {
 public:
  // The terminal's capabilities and its window size; the screen model starts
  // with the same size. The terminal is taken to have no scroll region.
  TerminalRenderer(TerminalCapabilities capabilities, std::uint16_t columns, std::uint16_t rows,
                   GlyphSet glyphs);

  const ScreenModel& Screen() const { return screen_; }
  const TerminalCapabilities& Capabilities() const { return *caps_; }
  std::uint16_t WindowColumns() const { return termColumns_; }
  std::uint16_t WindowRows() const { return termRows_; }

  // The terminal has reported where its cursor is (window coordinates).
  void SetTerminalCursor(std::uint16_t row, std::uint16_t column);

  // A new text mode: the model takes the size and is blank; the whole window
  // is cleared.
  void SetMode(std::uint16_t columns, std::uint16_t rows);
  std::uint16_t WriteCharStrAtt(const std::uint8_t* text, std::uint16_t length, std::uint16_t row,
                                std::uint16_t column, std::uint8_t attr);
  std::uint16_t WriteNCell(Cell cell, std::uint16_t count, std::uint16_t row, std::uint16_t column);
  bool ScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom, std::uint16_t right,
                std::uint16_t lines, Cell fill);
  // Move the model's cursor and change its shape; the band of rows shown
  // follows the cursor at once, the terminal's cursor at the next
  // PlaceTerminalCursor, so that only the final position and shape are sent.
  bool SetCursorPosition(std::uint16_t row, std::uint16_t column);
  void SetCursorShape(CursorShape shape);

  // Bytes written to the console as text: at the cursor, CR to column 1, LF
  // one row down (the whole screen scrolls at the last row), BS one left, TAB
  // to the next multiple of 8, BEL rings; the rest are glyphs with attribute 7.
  void ConsoleWrite(const std::uint8_t* bytes, std::size_t count);
  void Bell();

  // The window has a new size: the model is placed on it again and, once
  // anything has been drawn, drawn anew.
  void Resize(std::uint16_t columns, std::uint16_t rows);
  // The terminal is in an unknown state (the process was stopped and
  // continued, and the shell may have written over the window): it is
  // brought to default colours and no scroll region, cleared, and the whole
  // model is drawn again.
  void DrawAllAgain();
  // Puts the terminal's cursor where the model's is and shows or hides it in
  // the model's shape (before the output is sent); the band of rows shown
  // moves to the cursor first.
  void PlaceTerminalCursor();

  // The bytes that give the terminal back at the end of the run, from the
  // state after the last PlaceTerminalCursor: the key line blanked, the
  // default colours, the whole window as scroll region, the cursor visible
  // in the terminal's own style at the start of an empty line below
  // everything the run has shown. The renderer's own state is not changed.
  std::string Ending() const;
  // Appends the Ending and takes it as done.
  void AppendEnding();

  // True once anything has been drawn.
  bool HasDrawn() const { return drawn_; }
  // The bytes collected so far; the collection starts again empty.
  std::string TakeOutput();

 private:
  enum class CursorStyle { Default, Block };

  // The window row that shows a model row, if one does.
  std::optional<std::uint16_t> WindowRowOf(std::uint16_t row) const;
  // The model row that a window row shows, if one does.
  std::optional<std::uint16_t> ModelRowOf(std::uint16_t windowRow) const;
  // The number of rows of the band above the key line, and the highest top
  // row it may have.
  std::uint16_t BandRows() const;
  std::uint16_t LowestBandTop() const;
  // The band's top row nearest to today's that shows the model row.
  std::uint16_t BandTopShowing(std::uint16_t row) const;
  // Moves the band so that the model row is shown.
  void FollowRow(std::uint16_t row);
  void MoveBand(std::uint16_t top);

  void DrawRun(std::uint16_t row, std::uint16_t column, std::size_t count);
  void DrawRow(std::uint16_t row, std::uint16_t first, std::uint16_t last);
  // The whole of the window row for a model row, or blank for none; with
  // clean, the window row is known to be blank already.
  void DrawWindowRow(std::uint16_t windowRow, bool clean);
  // Scrolls window rows top to bottom (all shown, in order) up by lines;
  // false when the terminal cannot.
  bool ScrollWindowRows(std::uint16_t top, std::uint16_t bottom, std::uint16_t lines);
  bool RowIsBlank(std::uint16_t windowRow) const;
  void MoveTo(std::uint16_t row, std::uint16_t column);
  void MoveToModelCursor();
  void ShowShape(CursorShape shape);
  void SetScrollRegion(std::uint16_t top, std::uint16_t bottom);
  bool RegionIsWholeWindow() const;
  void SelectAttribute(std::uint8_t attr);
  void AppendGlyph(std::uint8_t ch);

  std::shared_ptr<const TerminalCapabilities> caps_;  // shared by the copies Ending makes
  ScreenModel screen_;
  std::uint16_t termColumns_;
  std::uint16_t termRows_;
  GlyphSet glyphs_;
  std::string out_;
  bool drawn_ = false;
  // The model row shown at the top of the band (a window with fewer rows
  // than the model).
  std::uint16_t bandTop_ = 0;
  // What the terminal shows now, as far as it is known.
  bool cursorKnown_ = false;
  std::uint16_t cursorRow_ = 0;
  std::uint16_t cursorColumn_ = 0;
  bool attrKnown_ = false;
  std::uint8_t attr_ = ATTR_NORMAL;
  bool shapeKnown_ = true;
  bool cursorVisible_ = true;
  CursorStyle cursorStyle_ = CursorStyle::Default;
  // The scroll region, window rows regionTop_ to regionBottom_.
  bool regionKnown_ = true;
  std::uint16_t regionTop_ = 0;
  std::uint16_t regionBottom_;
};

}  // namespace valscope
