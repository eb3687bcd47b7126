// Draws the text screen on a terminal window: every video call updates the
// screen model and appends the control sequences, from the terminal's own
// capabilities, that show the change.
//
// The terminal's history (its scrollback and its window) is the user's: the
// renderer never clears the window. Rows leave the window at its top only
// by line feeds on the window's last row, so that the terminal keeps them in
// its scrollback, once each: a scroll of the screen, the band of a short
// window moving down, the window made blank for a new mode (what the window
// showed moves up into the scrollback). It repaints only the rows the run
// owns, each row addressed and erased to its end. The screen is placed on
// the window as WindowPlacement says; after a change of the window's size
// the placement follows where the terminal has moved the rows, told by the
// cursor position it reports and by the width of each row as the run wrote
// it (a terminal that wraps its rows anew gives a row as many rows as its
// cells need), and every row from the run's first one on the window down
// is the run's again.
//
// The renderer tracks what each window row shows, where the terminal's
// cursor is and which attribute is selected, so that it sends a row, a
// cursor move or an attribute change only when one is needed. The cursor's
// position, visibility and style follow the model when the output is about
// to be sent, so that a cursor hidden and shown again in between costs
// nothing. The bytes are collected until the caller takes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/screen/ScreenModel.h"
#include "platform/terminal/TerminalCapabilities.h"
#include "platform/terminal/TerminalWriter.h"
#include "platform/terminal/WindowLedger.h"
#include "platform/terminal/WindowPlacement.h"

namespace valscope {

class TerminalRenderer {
 public:
  // The terminal's capabilities and its window size; the screen model starts
  // with the same size, each window row taken to show its blank row.
  TerminalRenderer(TerminalCapabilities capabilities, std::uint16_t columns, std::uint16_t rows,
                   GlyphSet glyphs);
  // The writer holds the renderer's own capabilities: neither is copied.
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  const ScreenModel& Screen() const { return screen_; }
  const TerminalCapabilities& Capabilities() const { return caps_; }
  std::uint16_t WindowColumns() const { return static_cast<std::uint16_t>(termColumns_); }
  std::uint16_t WindowRows() const { return static_cast<std::uint16_t>(termRows_); }

  // The terminal has reported where its cursor is (window coordinates).
  void SetTerminalCursor(std::uint16_t row, std::uint16_t column);
  // The run starts at the terminal's cursor (the row and column it
  // reported, or nothing when it did not answer: then its last row is
  // taken): the screen's cursor goes there, and the rows above it are the
  // shell's, never drawn over.
  void StartAt(std::optional<std::uint16_t> row, std::uint16_t column);

  // A new text mode: the model takes the size and is blank; the window is
  // made blank by moving what it shows up into the scrollback.
  void SetMode(std::uint16_t columns, std::uint16_t rows);
  std::uint16_t WriteCharStrAtt(std::span<const std::uint8_t> text, std::uint16_t row,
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
  // one row down (the whole screen scrolls at the last row; a row it moves
  // onto is erased from the cursor on, so a report row holds only its own
  // text), BS one left, TAB to the next multiple of 8, BEL rings; the rest
  // are glyphs with attribute 7.
  void ConsoleWrite(std::span<const std::uint8_t> bytes);
  void Bell();

  // The window has a new size. With the cursor position that the terminal
  // reported after the change, every row is taken to have moved as the
  // cursor's row did (rows pulled back from the scrollback at the top, rows
  // pushed into it; kitty's rows rise by its own rule); on a narrower window
  // of a terminal that wraps its rows anew each row takes the rows its
  // written cells need, up from the cursor's; where that is not known, the
  // rows wider than the window and those above are left to the terminal,
  // all but the rows of the line the cursor is on (the entry being typed).
  // Without a position, what the window shows is moved into the scrollback
  // and the screen drawn anew, so that nothing is lost. Either way the rows
  // the run owns are repainted in the placement for the new size, down to
  // the window's bottom.
  void Resize(std::uint16_t columns, std::uint16_t rows, std::optional<std::uint16_t> cursorRow);
  // The terminal was used by others meanwhile (the process was stopped and
  // continued, or standard output's reader writes to it): the run goes on
  // from the terminal's cursor, the row it reported (nothing: no answer),
  // which shows the screen cursor's row from now on; the rows above it are
  // left as they are. With follow, the screen cursor's row is shown from the
  // reported column on, and the placement keeps the rows where they stand
  // as long as the cursor's row is shown.
  // The window's size comes with it (it may have changed meanwhile).
  void Reanchor(std::uint16_t columns, std::uint16_t rows, std::optional<std::uint16_t> row,
                std::uint16_t column);
  // Others write to the terminal between the run's drawings (standard
  // output's reader): every reanchor follows the terminal's cursor, and a
  // new mode keeps the text left of the cursor on its row.
  void ShareWithOthers() { shared_ = true; }
  // Puts the terminal's cursor where the model's is and shows or hides it in
  // the model's shape (before the output is sent); the band of rows shown
  // moves to the cursor first.
  void PlaceTerminalCursor();
  // The terminal's cursor row, when it is known.
  std::optional<std::uint16_t> TerminalCursorRow() const;

  // The bytes that give the terminal back at the end of the run, from what
  // the window shows after a PlaceTerminalCursor: the key line blanked, the
  // default colours, the cursor visible in the terminal's own style at the
  // start of an empty line below everything the run has shown. The
  // renderer's own state is not changed.
  std::string Ending() const;
  // Places the band as PlaceTerminalCursor does, appends the Ending and
  // takes it as done: the screen's key line is blank.
  void AppendEnding();

  // True once anything has been drawn.
  bool HasDrawn() const { return drawn_; }
  // The cursor's style sent last is insert mode's: an ending resets it.
  bool CursorStyleChanged() const { return writer_.CursorStyleChanged(); }
  // The bytes collected so far; the collection starts again empty.
  std::string TakeOutput();

 private:
  // The window's new size, for the renderer, the writer and the placement.
  void SetWindowSize(std::uint16_t columns, std::uint16_t rows);
  std::optional<int> WindowRowOf(int row) const { return place_.WindowRowOf(row); }
  // The window row's wanted content: a screen row, blank, or others (left).
  WindowRow WantedAt(int windowRow) const;
  // The window row shows nothing: it is blank, or holds a blank screen row.
  bool ShowsNothing(const WindowRow& shown) const;
  // The end of the screen row's content within its first columns: one past
  // the last column that shows something (0: none does).
  int ContentEnd(int row, int columns) const;
  bool RowIsBlank(int row) const;
  // The screen row shows something in its last column.
  bool FillsItsRow(int row) const;
  // The column shift of a screen row on the window: the window row where
  // others' text stands left of the cursor (the prompt that standard
  // output's reader wrote) shows the screen row from that column on.
  int ShiftOf(int row) const {
    return shiftedWindowRow_ >= 0 && WindowRowOf(row) == shiftedWindowRow_ ? columnShift_ : 0;
  }

  // The placement of a screen drawn on a blank window: from the top left,
  // or the band at the bottom, showing the cursor's row.
  int FreshOrigin() const;
  // The row a new placement must show: the cursor's, or the report's above
  // a key prompt on the key line.
  int ShownWithTheCursor() const;
  // Moves the band so that the model row is shown.
  void FollowRow(int row);
  // The new origin: rows move up by line feeds (pushing the window's top
  // rows into the scrollback, never a row that is there already), or down
  // by repainting.
  void MoveOrigin(int origin);
  // Line feeds on the window's last row: every window row moves up by
  // lines, the top ones into the scrollback.
  void ShiftWindow(int lines);
  // Repaints every window row whose content is not the wanted one (a stale
  // row always), all but a deferred key line.
  void Reconcile();
  // Draws the key line that line feeds have left to be drawn.
  void DrawDeferredKeyLine();
  // A scroll by one row of the rows down to scrolledTo, with the fill, may
  // leave its line feed until the next one: the window's last row is blank,
  // free to show the row above the key line.
  bool CanDeferFeed(int scrolledTo, Cell fill) const;
  // Sends the line feed that a scroll has left, before anything else is
  // drawn or placed.
  void SendDeferredFeed();

  // The steps of a change of the window's size. Before anything is drawn:
  // each row is taken to show its blank row.
  void PlaceUndrawn();
  // With the cursor's window row before the change and after it (and its
  // column before): the rows are taken to have moved as the terminal moved
  // them.
  void FollowTheTerminal(const WindowPlacement& oldPlace, int oldColumns, int before,
                         int beforeColumn, int after);
  // Where the rows went is not known: what the window shows goes into the
  // scrollback, and the screen is placed as on a blank window.
  void PushWindowAndPlaceAfresh();
  // The band follows the cursor, and every window row not showing what it
  // should is drawn, the key line too.
  void RedrawWholeWindow();

  // After a change of the window's size, from the placement and the
  // cursor's window row before it and the cursor's row after it. The window
  // row shows a row of the run in the placement; a row below it holds cells
  // the run wrote.
  bool RunRowAt(const WindowPlacement& place, int windowRow) const;
  // A row of the run on the window before is wider than the window now.
  bool RunRowIsWider(const WindowPlacement& old) const;
  // A narrower window where rows of the run are wider than it: the cursor's
  // move shows that the terminal wraps its rows anew.
  void LearnRewrap(const WindowPlacement& old, int before, int after);
  // The terminal wrapped the rows anew: each row of the run takes as many
  // window rows as its written cells need, up from the cursor's; the run's
  // rows are placed from the first one that starts on the window and every
  // row from there down is drawn again. False where the cursor's row is not
  // one the run placed (nothing is changed then).
  bool FollowRewrap(const WindowPlacement& old, int before, int beforeColumn, int reported);
  // The terminal moved every row as the cursor's row (kitty on a shorter
  // window: by its own rule); the rows of a narrower window that a terminal
  // may have wrapped anew are left to it.
  void MoveRows(int oldColumns, int before, int after);
  // How far a terminal whose rows rise when there is text below the cursor
  // (kitty) has moved them up without moving its cursor: as far as the rows
  // down to the last one written, wrapped at the new width, no longer fit.
  int RiseOf(int before) const;

  void DrawRun(int row, int column, std::size_t count);
  void DrawRow(int row, int first, int last);
  // The whole window row: its screen row, or blank; with clean, the window
  // row is known to be blank already.
  void DrawWindowRow(int windowRow, bool clean);
  // A glyph and an erase to the row's end at a window cell, with the count
  // of the row's written cells kept.
  void PutGlyph(int windowRow, int column, Cell cell);
  void EraseFrom(int windowRow, int column);
  void MoveToModelCursor();
  // The Ending's bytes through the writer: what the window shows is not
  // changed in the renderer.
  void WriteEnding(TerminalWriter& writer) const;

  const TerminalCapabilities caps_;
  ScreenModel screen_;
  int termColumns_;
  int termRows_;
  // The bytes, and what the terminal shows of its cursor and colours.
  TerminalWriter writer_;
  bool drawn_ = false;
  WindowPlacement place_;
  bool follow_ = false;
  bool shared_ = false;
  // What each window row shows, the cells the run wrote on it, and the
  // screen rows in the scrollback.
  WindowLedger ledger_;
  // The terminal wraps its rows anew when its window narrows: known by its
  // name, or once a change of width has shown it.
  bool rewraps_ = false;
  // The screen rows above owned_ are not the run's: the shell's text.
  int owned_ = 0;
  int shiftedWindowRow_ = -1;
  int columnShift_ = 0;
  // Line feeds have scrolled the window under the key line on its last
  // row: the row is drawn with the next placement, not after every scroll.
  bool keyLineDeferred_ = false;
  // A scroll's line feed has not gone yet: the window's rows stand one
  // higher than the placement has them, and the row above the key line is
  // drawn on the window's last row.
  bool feedDeferred_ = false;
};

}  // namespace valscope
