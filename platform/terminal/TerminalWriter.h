// What the terminal shows of its cursor and colours, as far as the bytes
// sent to it tell, and the bytes that change them: a cursor move, an
// attribute, the cursor's visibility and style, a glyph, an erase, line
// feeds on the window's last row. Each is sent only when it changes
// something, in the shortest form the terminal's capabilities offer. The
// bytes are collected until the caller takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen/ScreenModel.h"
#include "platform/terminal/TerminalCapabilities.h"

namespace valscope {

enum class GlyphSet {
  Utf8,   // code page 437 glyphs as their Unicode characters
  Ascii,  // 32 to 126 as themselves, everything else as '?'
};

// The cursor shape that the screen reports before the program sets one; it
// is shown in the terminal's own cursor style.
constexpr CursorShape STARTUP_CURSOR{14, 15, true};

class TerminalWriter {
 public:
  // The capabilities are the owner's, and outlive the writer and its copies.
  TerminalWriter(const TerminalCapabilities& capabilities, GlyphSet glyphs, int columns, int rows);

  const TerminalCapabilities& Capabilities() const { return *caps_; }
  // The window's new size; where the cursor is, is not known after it.
  void SetWindow(int columns, int rows);

  // The terminal's cursor is known to be here (window coordinates), or not
  // known at all.
  void SetCursor(int row, int column);
  void ForgetCursor() { cursorKnown_ = false; }
  std::optional<int> CursorRow() const;
  std::optional<int> CursorColumn() const;
  // The cursor's row moved (the terminal moved its rows), its column not.
  void SetCursorRow(int row) { SetCursor(row, cursorColumn_); }
  // Others have written to the terminal: its colours and the cursor's
  // visibility and style are sent anew.
  void ForgetAttributesAndShape();

  void MoveTo(int row, int column);
  // Steps the cursor right over blank cells of its row to the column, where
  // the move is shorter than writing the blanks; false where it is not.
  bool SkipTo(int row, int column);
  void SelectAttribute(std::uint8_t attr);
  void ShowShape(CursorShape shape);
  // The cursor's style sent is this program's (insert mode's), not yet
  // given back to the terminal's own.
  bool CursorStyleChanged() const { return styleChanged_; }
  // The character in the attribute at the window cell. The bottom right
  // cell of a terminal that scrolls when it is written is left alone; after
  // the last column the terminal holds its cursor in a pending wrap, and
  // the next move places it afresh.
  void Glyph(int row, int column, Cell cell);
  // Erases the window row from the column to its end, in the default
  // colours (blanks where the entry has no erase).
  void EraseToEnd(int row, int column);
  // Replaces every window row from this one down with a fresh blank row
  // (its lines deleted): a row the terminal had wrapped from the row above
  // is then a row of its own again. False where the entry cannot.
  bool FreshRowsFrom(int row);
  // How many bytes erasing to the end of a row takes (0: blanks instead).
  std::size_t EraseSize() const;
  // Line feeds on the window's last row: every row moves up by lines, the
  // top ones into the terminal's scrollback. With eraseLastRow the last row
  // is erased first, so that the row moving up from it is blank (the entry
  // must have an erase: see EraseSize).
  void LineFeedsOnLastRow(int lines, bool eraseLastRow = false);
  void Bell();
  // Erases from the cursor to its row's end, where the cursor is.
  void EraseHere();

  // The bytes collected so far; the collection starts again empty.
  std::string Take();
  void Clear() { out_.clear(); }

 private:
  enum class CursorStyle { Default, Block };
  void AppendGlyph(std::uint8_t ch);

  // Appends a move to the cell relative to where the cursor is known to be,
  // where one is shorter than the cursor address; false where none is.
  bool AppendRelativeMove(int row, int column);

  const TerminalCapabilities* caps_;
  GlyphSet glyphs_;
  int columns_;
  int rows_;
  std::string out_;
  bool cursorKnown_ = false;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;
  bool attrKnown_ = false;
  std::uint8_t attr_ = ATTR_NORMAL;
  bool shapeKnown_ = true;
  bool cursorVisible_ = true;
  CursorStyle cursorStyle_ = CursorStyle::Default;
  bool styleChanged_ = false;
};

}  // namespace valscope
