#include "platform/terminal/TerminalRenderer.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/os2/Os2Services.h"
#include "platform/screen/ConsoleWrite.h"

namespace valscope {
namespace {

// A cell that shows nothing: a blank in the default colours.
bool ShowsNothingCell(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0) && cell.attr == ATTR_NORMAL;
}

std::uint16_t U16(int value) {
  return static_cast<std::uint16_t>(value);
}

// The terminal whose rows rise on a smaller window while there is text
// below the cursor, its cursor left where it was.
constexpr std::string_view kRowsRiseTerminal = "xterm-kitty";
// The terminals, by the start of their entries' names, known to wrap their
// rows anew at a narrower window.
constexpr std::string_view kRewrappingTerminals[] = {"tmux", "screen", kRowsRiseTerminal};

bool RewrapsByName(const std::string& name) {
  for (const std::string_view start : kRewrappingTerminals)
    if (name.starts_with(start)) return true;
  return false;
}

// The rows that a row of cells takes when the terminal wraps it anew at
// the width: one at least.
int RowsWhenWrapped(int cells, int columns) {
  return cells <= columns ? 1 : (cells + columns - 1) / columns;
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalCapabilities capabilities, std::uint16_t columns,
                                   std::uint16_t rows, GlyphSet glyphs)
    : caps_(std::move(capabilities)),
      screen_(columns, rows),
      termColumns_(screen_.Columns()),
      termRows_(screen_.Rows()),
      writer_(caps_, glyphs, termColumns_, termRows_),
      place_{screen_.Rows(), screen_.Rows(), 0},
      ledger_(termRows_) {
  screen_.SetCursorShape(STARTUP_CURSOR);
  for (int w = 0; w < termRows_; ++w) ledger_.Set(w, WindowRow::Screen(w));
  if (RewrapsByName(Capabilities().Name())) rewraps_ = true;
}

void TerminalRenderer::SetTerminalCursor(std::uint16_t row, std::uint16_t column) {
  writer_.SetCursor(row, column);
}

std::optional<std::uint16_t> TerminalRenderer::TerminalCursorRow() const {
  const std::optional<int> row = writer_.CursorRow();
  if (!row) return std::nullopt;
  return U16(*row);
}

void TerminalRenderer::StartAt(std::optional<std::uint16_t> row, std::uint16_t column) {
  const int rows = screen_.Rows();
  int start = rows - 1;  // a terminal that does not answer: its last row
  if (row) {
    SetTerminalCursor(*row, column);
    start = std::min<int>(*row, rows - 1);
    screen_.SetCursorPosition(U16(start), std::min<std::uint16_t>(column, screen_.Columns() - 1));
  } else {
    screen_.SetCursorPosition(U16(start), 0);
  }
  owned_ = start;
  for (int w = 0; w < termRows_; ++w) {
    const std::optional<int> shows = place_.ScreenRowOf(w);
    ledger_.Set(w, !shows            ? WindowRow::Blank()
                   : *shows < owned_ ? WindowRow::Others()
                                     : WindowRow::Screen(*shows));
  }
}

WindowRow TerminalRenderer::WantedAt(int windowRow) const {
  if (const std::optional<int> row = place_.ScreenRowOf(windowRow))
    return *row < owned_ ? WindowRow::Others() : WindowRow::Screen(*row);
  return windowRow < place_.origin ? WindowRow::Others() : WindowRow::Blank();
}

int TerminalRenderer::ContentEnd(int row, int columns) const {
  for (int column = columns; column > 0; --column) {
    if (!ShowsNothingCell(screen_.At(U16(row), U16(column - 1)))) return column;
  }
  return 0;
}

bool TerminalRenderer::FillsItsRow(int row) const {
  return row < screen_.Rows() &&
         !ShowsNothingCell(screen_.At(U16(row), U16(screen_.Columns() - 1)));
}

bool TerminalRenderer::RowIsBlank(int row) const {
  return ContentEnd(row, screen_.Columns()) == 0;
}

bool TerminalRenderer::ShowsNothing(const WindowRow& shown) const {
  return shown.holds == WindowRow::Holds::Blank ||
         (shown.IsScreenRow() && shown.row < screen_.Rows() && RowIsBlank(shown.row));
}

int TerminalRenderer::ShownWithTheCursor() const {
  // With the cursor on the key line (the key prompt waits there) the row
  // above it holds what the prompt answers, the report: it is shown too.
  const int row = screen_.CursorRow();
  return row == screen_.Rows() - 1 && row > 0 ? row - 1 : row;
}

int TerminalRenderer::FreshOrigin() const {
  WindowPlacement fresh = place_;
  fresh.origin = termRows_ >= screen_.Rows() ? 0 : termRows_ - 1 - fresh.KeyLine();
  return fresh.OriginFor(ShownWithTheCursor(), follow_);
}

void TerminalRenderer::FollowRow(int row) {
  MoveOrigin(place_.OriginFor(row, follow_));
}

void TerminalRenderer::MoveOrigin(int origin) {
  if (origin == place_.origin) return;
  SendDeferredFeed();
  if (origin < place_.origin) {
    // A band moved up shows rows that are in the scrollback already: it is
    // first drawn back down to the first row that is not, by repainting,
    // and only what lies beyond goes up by line feeds.
    const bool topIsPushed = place_.origin <= 0 && -place_.origin < ledger_.Pushed();
    const int repaintTo = std::max(origin, -ledger_.Pushed());
    if (topIsPushed && repaintTo < place_.origin) {
      place_.origin = repaintTo;
      Reconcile();
    }
    if (origin < place_.origin) {
      ShiftWindow(place_.origin - origin);
      place_.origin = origin;
      ledger_.PushedAtLeast(-origin);
    }
  } else {
    place_.origin = origin;
  }
  Reconcile();
}

void TerminalRenderer::ShiftWindow(int lines) {
  lines = std::min(lines, termRows_);
  if (lines <= 0) return;
  // The key line on the window's last row is not carried up by the line
  // feeds, to be erased there and drawn again below: it is erased first
  // (the row moving up is blank then) and drawn once, when the output is
  // about to be sent, however many scrolls come before that.
  const int last = termRows_ - 1;
  const bool keyLineAtBottom = place_.PinsKeyLine() && place_.KeyLineWindowRow() == last;
  const int keyLine = place_.KeyLine();
  const bool erase = keyLineAtBottom && lines < termRows_ &&
                     ledger_.At(last).IsScreenRow(keyLine) && !RowIsBlank(keyLine) &&
                     writer_.EraseSize() > 0;
  if (erase) {
    ledger_.Set(last, WindowRow::Blank());
    ledger_.SetWritten(last, 0);
    keyLineDeferred_ = true;
  }
  writer_.LineFeedsOnLastRow(lines, erase);
  ledger_.ShiftUp(lines);
  if (shiftedWindowRow_ >= 0)
    shiftedWindowRow_ = shiftedWindowRow_ >= lines ? shiftedWindowRow_ - lines : -1;
  drawn_ = true;
}

void TerminalRenderer::Reconcile() {
  SendDeferredFeed();
  const int deferred = keyLineDeferred_ ? place_.KeyLineWindowRow() : -1;
  for (int w = 0; w < termRows_; ++w) {
    if (w == deferred) continue;
    const WindowRow wanted = WantedAt(w);
    if (wanted.holds == WindowRow::Holds::Others) continue;
    const WindowRow shown = ledger_.At(w);
    const bool same = shown == wanted || (ShowsNothing(shown) && ShowsNothing(wanted));
    // Both blank: the row shows the wanted one.
    if (!same) DrawWindowRow(w, shown.holds == WindowRow::Holds::Blank);
    ledger_.Set(w, wanted);
  }
}

void TerminalRenderer::SetMode(std::uint16_t columns, std::uint16_t rows) {
  SendDeferredFeed();
  screen_.Resize(columns, rows);
  place_ = WindowPlacement{screen_.Rows(), termRows_, 0};
  ledger_.SetPushed(0);
  owned_ = 0;
  shiftedWindowRow_ = -1;
  // What the window shows, down to the terminal's cursor, moves up into the
  // scrollback; the rows below it are erased as the blank screen is drawn.
  // Shared with others, the text left of the cursor on its row is theirs
  // (the prompt that standard output's reader wrote): it stays, and the
  // screen's first row starts after it.
  const std::optional<int> cursorRow = writer_.CursorRow();
  const int cursorColumn = writer_.CursorColumn().value_or(0);
  const bool keepLeft = shared_ && cursorRow && cursorColumn > 0;
  const int pushed = !cursorRow ? termRows_ - 1 : *cursorRow + (cursorColumn > 0 && !keepLeft);
  if (keepLeft) {
    follow_ = true;
    columnShift_ = cursorColumn;
  }
  ledger_.Fill(WindowRow::Stale());
  ShiftWindow(pushed);
  if (keepLeft) shiftedWindowRow_ = 0;
  drawn_ = true;
  keyLineDeferred_ = false;  // the whole window is drawn at once
  Reconcile();
}

std::uint16_t TerminalRenderer::WriteCharStrAtt(std::span<const std::uint8_t> text,
                                                std::uint16_t row, std::uint16_t column,
                                                std::uint8_t attr) {
  const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), UINT16_MAX));
  const std::uint16_t written = screen_.WriteCharStrAtt(text.data(), length, row, column, attr);
  DrawRun(row, column, written);
  return written;
}

std::uint16_t TerminalRenderer::WriteNCell(Cell cell, std::uint16_t count, std::uint16_t row,
                                           std::uint16_t column) {
  const std::uint16_t written = screen_.WriteNCell(cell, count, row, column);
  DrawRun(row, column, written);
  return written;
}

bool TerminalRenderer::ScrollUp(std::uint16_t top, std::uint16_t left, std::uint16_t bottom,
                                std::uint16_t right, std::uint16_t lines, Cell fill) {
  const int last = std::min<int>(bottom, screen_.Rows() - 1);
  const int rightmost = std::min<int>(right, screen_.Columns() - 1);
  const bool wholeRows = left == 0 && rightmost == screen_.Columns() - 1;
  // The line feed of a line that ends with something on it may wait for the
  // next line's; one that waited already goes now, and so does the next
  // (a row drawn after two line ends, a prompt, stays where it is drawn).
  const bool mayDefer = !feedDeferred_ && last >= 0 && !RowIsBlank(last);
  SendDeferredFeed();
  // The rows that show the scrolled rows show them under their new numbers,
  // taken before the rows move under them; those that leave the screen at
  // its top are stale. (Where the screen cannot scroll, no window row shows
  // a row of the range: nothing changes.)
  if (lines != 0 && wholeRows) {
    ledger_.ScrollScreenRows(top, last, lines,
                             [this](int row) { return ShowsNothing(WindowRow::Screen(row)); });
  }
  if (!screen_.ScrollUp(top, left, bottom, right, lines, fill)) return false;
  if (lines == 0) return true;
  if (!wholeRows) {
    for (int row = top; row <= last; ++row) DrawRow(row, left, rightmost);
    return true;
  }
  const bool bandIsFresh = place_.origin >= 0 || -place_.origin >= ledger_.Pushed();
  if (top == 0) {
    ledger_.SetPushed(std::max(0, ledger_.Pushed() - lines));
    owned_ = std::max(0, owned_ - lines);
  }
  // A scroll from the screen's top row is line feeds on the window's last
  // row, so that the rows leaving at the top go into the scrollback: as many
  // as there are rows with something on them, down to the key line.
  if (top == 0 && bandIsFresh) {
    const int end = place_.PinsKeyLine() ? place_.KeyLineWindowRow() : termRows_;
    int content = 0;
    for (int w = 0; w < end; ++w) {
      if (!ShowsNothing(ledger_.At(w))) content = w + 1;
    }
    const int feeds = std::min<int>(lines, content);
    if (feeds == 1 && mayDefer && CanDeferFeed(last, fill)) {
      // The row above the key line, blank after the scroll, is drawn on the
      // window's blank last row until the line feed goes: its own line end
      // sends it (the row is then where the screen has it), and a row
      // written meanwhile needs no move back up.
      feedDeferred_ = true;
      drawn_ = true;
      return true;
    }
    ShiftWindow(feeds);
    ledger_.PushedAtLeast(-place_.origin);
  }
  Reconcile();
  return true;
}

bool TerminalRenderer::CanDeferFeed(int scrolledTo, Cell fill) const {
  // The rows above the key line scrolled, a blank row coming in; the key
  // line is off (blank) on the window's last row, right under the band's
  // last row, and the last row shows nothing; no row is shifted, and the
  // last row's last cell can be written.
  const int keyLine = place_.KeyLine();
  const int last = termRows_ - 1;
  return scrolledTo == keyLine - 1 && ShowsNothingCell(fill) && termRows_ >= 3 &&
         place_.PinsKeyLine() && place_.KeyLineWindowRow() == last &&
         WindowRowOf(keyLine - 1) == last - 1 && RowIsBlank(keyLine) &&
         ShowsNothing(ledger_.At(last)) && shiftedWindowRow_ < 0 && !follow_ &&
         !caps_.BottomRightScrolls() && writer_.EraseSize() > 0;
}

void TerminalRenderer::SendDeferredFeed() {
  if (!std::exchange(feedDeferred_, false)) return;
  ShiftWindow(1);
  ledger_.PushedAtLeast(-place_.origin);
  Reconcile();
}

bool TerminalRenderer::SetCursorPosition(std::uint16_t row, std::uint16_t column) {
  if (!screen_.SetCursorPosition(row, column)) return false;
  // The band of rows shown follows the cursor at once, so that what is
  // written next at the cursor is shown.
  if (drawn_) FollowRow(row);
  return true;
}

void TerminalRenderer::SetCursorShape(CursorShape shape) {
  screen_.SetCursorShape(shape);
}

void TerminalRenderer::ConsoleWrite(std::span<const std::uint8_t> bytes) {
  // The renderer's own video operations update the model and draw the change.
  struct Drawing final : ConsoleDrawing {
    explicit Drawing(TerminalRenderer& r) : renderer(r) {}
    void WriteGlyph(std::uint8_t ch, std::uint16_t row, std::uint16_t column) override {
      renderer.WriteCharStrAtt({&ch, 1}, row, column, ATTR_NORMAL);
    }
    void ScrollScreen() override {
      renderer.ScrollUp(0, 0, U16(renderer.screen_.Rows() - 1), U16(renderer.screen_.Columns() - 1),
                        1, Cell{' ', ATTR_NORMAL});
    }
    void Ring() override { renderer.Bell(); }
    void EraseRow(std::uint16_t row, std::uint16_t column) override {
      renderer.WriteNCell(Cell{' ', ATTR_NORMAL}, U16(renderer.screen_.Columns() - column), row,
                          column);
    }
    TerminalRenderer& renderer;
  } drawing(*this);
  WriteToConsole(screen_, bytes.data(), bytes.size(), drawing);
  FollowRow(screen_.CursorRow());
}

void TerminalRenderer::Bell() {
  writer_.Bell();
}

void TerminalRenderer::SetWindowSize(std::uint16_t columns, std::uint16_t rows) {
  termColumns_ = std::max<int>(columns, 1);
  termRows_ = std::max<int>(rows, 1);
  writer_.SetWindow(termColumns_, termRows_);
  place_.windowRows = termRows_;
}

bool TerminalRenderer::RunRowAt(const WindowPlacement& place, int windowRow) const {
  const std::optional<int> row = place.ScreenRowOf(windowRow);
  return row && *row >= owned_ && ledger_.At(windowRow).holds != WindowRow::Holds::Others;
}

bool TerminalRenderer::RunRowIsWider(const WindowPlacement& old) const {
  for (int w = 0; w < old.windowRows; ++w) {
    if (RunRowAt(old, w) && ledger_.Written(w) > termColumns_) return true;
  }
  return false;
}

void TerminalRenderer::LearnRewrap(const WindowPlacement& old, int before, int after) {
  // Only a change of width alone tells, and only where a row of the run is
  // wider than the new width.
  if (termRows_ != old.windowRows || !RunRowIsWider(old)) return;
  // A terminal that wraps its rows anew may move the cursor with its text
  // (down by the rows added above it, or up as rows leave at the top); one
  // that cuts them leaves it where it was, and so does one that wraps them
  // anew and pushes the rows added into the scrollback (tmux): only a move
  // tells.
  if (after != before) rewraps_ = true;
}

bool TerminalRenderer::FollowRewrap(const WindowPlacement& old, int before, int beforeColumn,
                                    int reported) {
  const int columns = termColumns_;
  const int after = reported - RiseOf(before);
  if (!RunRowAt(old, before) || (old.PinsKeyLine() && before == old.KeyLineWindowRow()))
    return false;
  // The cursor's row starts as many rows above the cursor as the cursor's
  // column is widths to its right; each row above starts its wrapped rows
  // higher.
  const int cursorCells = std::max(ledger_.Written(before), beforeColumn + 1);
  int head = after - std::min(beforeColumn / columns, RowsWhenWrapped(cursorCells, columns) - 1);
  if (head < 0) return false;
  int top = before;
  int topHead = head;
  bool aboveTheWindow = false;
  for (int w = before - 1; w >= 0 && RunRowAt(old, w); --w) {
    head -= RowsWhenWrapped(ledger_.Written(w), columns);
    aboveTheWindow = head < 0;
    if (aboveTheWindow) break;
    top = w;
    topHead = head;
  }
  const int topRow = *old.ScreenRowOf(top);
  // The rows of the run above start above the window: they are in the
  // scrollback; one whose last wrapped rows stand at the window's top is the
  // terminal's from now on. Otherwise the rows above are others' or came
  // back from the scrollback (the last rows pushed first), as the rows the
  // terminal moved as a block.
  int pulled = 0;
  if (aboveTheWindow) {
    ledger_.PushedAtLeast(topRow);
    if (topHead > 0) owned_ = std::max(owned_, topRow);
  } else if (ledger_.Pushed() == topRow) {
    pulled = std::min(topHead, ledger_.Pushed());
    ledger_.SetPushed(ledger_.Pushed() - pulled);
  }
  if (shiftedWindowRow_ >= 0) {
    const std::optional<int> row = old.ScreenRowOf(shiftedWindowRow_);
    shiftedWindowRow_ = row ? topHead - topRow + *row : -1;
  }
  place_.origin = topHead - topRow;
  if (shiftedWindowRow_ >= termRows_) shiftedWindowRow_ = -1;
  writer_.ForgetCursor();
  // Every row from the run's first one down is drawn again on a fresh row:
  // the rows the terminal wrapped there go, and none is the wrapped rest of
  // the row above any more (the terminal would join them again on a wider
  // window). Without a way to delete rows they are erased and drawn over.
  ledger_.Reset(termRows_, WindowRow::Others());
  const bool fresh = shiftedWindowRow_ < 0 && writer_.FreshRowsFrom(topHead);
  for (int w = topHead; w < termRows_; ++w)
    ledger_.Set(w, fresh ? WindowRow::Blank() : WindowRow::Stale());
  for (int w = topHead - pulled; w < topHead; ++w) ledger_.Set(w, WindowRow::Stale());
  drawn_ = true;
  return true;
}

int TerminalRenderer::RiseOf(int before) const {
  if (Capabilities().Name() != kRowsRiseTerminal || !ledger_.WrittenBelow(before)) return 0;
  // The rows down to the last one written, each as many as it takes at the
  // new width, beyond the new height.
  const int last = ledger_.LastWritten();
  int height = 0;
  for (int w = 0; w <= last; ++w) height += RowsWhenWrapped(ledger_.Written(w), termColumns_);
  return std::max(0, height - termRows_);
}

void TerminalRenderer::MoveRows(int oldColumns, int before, int after) {
  // The terminal moved its rows as a block, by as many rows as the cursor's
  // row moved: rows above the window went into the scrollback, rows that
  // came in at the top came back from it (the last rows pushed first). A
  // terminal whose rows rise when there is text below the cursor (kitty)
  // moves them up as far as they no longer fit and leaves its cursor where
  // it was.
  int moved = after - before;
  if (moved == 0) moved = -RiseOf(before);
  ledger_.MoveBy(moved, termRows_);
  place_.origin += moved;
  if (shiftedWindowRow_ >= 0) {
    shiftedWindowRow_ += moved;
    if (shiftedWindowRow_ < 0 || shiftedWindowRow_ >= termRows_) shiftedWindowRow_ = -1;
  }
  const bool narrower = termColumns_ < oldColumns;
  // A narrower window of a terminal that may wrap its rows anew: the rows
  // wider than it (every cell written counts, blanks too), and the rows
  // above them, are the terminal's, left as it made them. (A wider one
  // joins nothing: the run's rows are never wrapped by the terminal.)
  if (narrower) {
    // Not the rows of the line the cursor is on (text that filled a row
    // goes on in the next one): the entry being typed stays the run's,
    // taken to stand where the cursor's row moved it.
    int line = std::min(after, termRows_);
    while (line > 0 && ledger_.At(line - 1).IsScreenRow() && FillsItsRow(ledger_.At(line - 1).row))
      --line;
    int cut = -1;
    for (int w = 0; w < line; ++w) {
      if (ledger_.At(w).IsScreenRow() && ledger_.Written(w) > termColumns_) cut = w;
    }
    for (int w = 0; w <= cut; ++w) {
      if (ledger_.At(w).IsScreenRow()) owned_ = std::max(owned_, ledger_.At(w).row + 1);
      ledger_.Set(w, WindowRow::Others());
    }
  }
  // Every row the run owns is drawn again where it now stands; after a
  // narrowing the blank rows too, where the terminal may have wrapped a row.
  for (int w = 0; w < termRows_; ++w) {
    const WindowRow& holds = ledger_.At(w);
    if (holds.IsScreenRow() || (narrower && holds.holds == WindowRow::Holds::Blank))
      ledger_.Set(w, WindowRow::Stale());
  }
  writer_.SetCursorRow(after);
}

void TerminalRenderer::Resize(std::uint16_t columns, std::uint16_t rows,
                              std::optional<std::uint16_t> cursorRow) {
  SendDeferredFeed();
  const int oldColumns = termColumns_;
  const WindowPlacement oldPlace = place_;
  const std::optional<int> before = writer_.CursorRow();
  const int beforeColumn = writer_.CursorColumn().value_or(0);
  SetWindowSize(columns, rows);
  if (!drawn_) {
    PlaceUndrawn();
  } else if (cursorRow && before) {
    FollowTheTerminal(oldPlace, oldColumns, *before, beforeColumn, *cursorRow);
    RedrawWholeWindow();
  } else {
    // Where the rows went is not known.
    PushWindowAndPlaceAfresh();
    ledger_.SetPushed(std::max(0, -place_.origin));
    RedrawWholeWindow();
  }
}

void TerminalRenderer::PlaceUndrawn() {
  // Nothing is on the window yet: each row is taken to show its blank row.
  ledger_.Reset(termRows_, WindowRow::Blank());
  for (int w = 0; w < termRows_; ++w) {
    const std::optional<int> row = place_.ScreenRowOf(w);
    ledger_.Set(w, row && *row >= owned_ ? WindowRow::Screen(*row) : WindowRow::Others());
  }
  writer_.ForgetCursor();
}

void TerminalRenderer::FollowTheTerminal(const WindowPlacement& oldPlace, int oldColumns,
                                         int before, int beforeColumn, int after) {
  const bool narrower = termColumns_ < oldColumns;
  if (narrower) LearnRewrap(oldPlace, before, after);
  // A terminal known to wrap its rows anew, and a row wider than the
  // window: the rows are followed row by row.
  const bool wrapped = narrower && rewraps_ && RunRowIsWider(oldPlace);
  if (!(wrapped && FollowRewrap(oldPlace, before, beforeColumn, after)))
    MoveRows(oldColumns, before, after);
}

void TerminalRenderer::PushWindowAndPlaceAfresh() {
  // What the window shows goes into the scrollback, and the screen is drawn
  // anew below it.
  ledger_.Reset(termRows_, WindowRow::Blank());
  writer_.ForgetCursor();
  ShiftWindow(termRows_);
  place_.origin = FreshOrigin();
}

void TerminalRenderer::RedrawWholeWindow() {
  FollowRow(ShownWithTheCursor());
  keyLineDeferred_ = false;  // the whole window is drawn at once
  Reconcile();
}

void TerminalRenderer::Reanchor(std::uint16_t columns, std::uint16_t rows,
                                std::optional<std::uint16_t> row, std::uint16_t column) {
  SendDeferredFeed();
  SetWindowSize(columns, rows);
  // Others' rows are as wide as they made them; the run's are drawn anew.
  ledger_.Reset(termRows_, WindowRow::Stale());  // every row is set below
  if (row && *row < termRows_) ledger_.SetWritten(*row, column);
  const int cursor = screen_.CursorRow();
  follow_ = shared_;
  owned_ = cursor;
  ledger_.SetPushed(0);
  shiftedWindowRow_ = -1;
  columnShift_ = 0;
  // Others have written meanwhile: the colours and the cursor's shape are
  // sent anew.
  writer_.ForgetAttributesAndShape();
  if (row) {
    SetTerminalCursor(*row, column);
    place_.origin = *row - cursor;
    for (int w = 0; w < *row && w < termRows_; ++w) ledger_.Set(w, WindowRow::Others());
    if (follow_ && column > screen_.CursorColumn()) {
      shiftedWindowRow_ = *row;
      columnShift_ = column - screen_.CursorColumn();
    }
  } else {
    PushWindowAndPlaceAfresh();
  }
  drawn_ = true;
  RedrawWholeWindow();
}

void TerminalRenderer::PlaceTerminalCursor() {
  if (!drawn_) return;  // nothing has been sent: the terminal is left alone
  SendDeferredFeed();
  MoveOrigin(place_.ParkedOriginFor(screen_.CursorRow(), follow_));
  DrawDeferredKeyLine();
  MoveToModelCursor();
  writer_.ShowShape(screen_.Shape());
}

std::string TerminalRenderer::Ending() const {
  TerminalWriter writer = writer_;
  writer.Clear();
  WriteEnding(writer);
  return writer.Take();
}

void TerminalRenderer::AppendEnding() {
  if (!drawn_) return;
  SendDeferredFeed();
  // A key line that line feeds left to be drawn is blank on the window, as
  // the ending wants it: it is not drawn.
  MoveOrigin(place_.ParkedOriginFor(screen_.CursorRow(), follow_));
  keyLineDeferred_ = false;
  WriteEnding(writer_);
  if (screen_.Rows() >= 2) {
    screen_.WriteNCell(Cell{' ', ATTR_NORMAL}, screen_.Columns(), U16(screen_.Rows() - 1), 0);
  }
}

void TerminalRenderer::WriteEnding(TerminalWriter& writer) const {
  if (!drawn_) return;
  const int keyLine = screen_.Rows() - 1;
  const bool blanksKeyLine = screen_.Rows() >= 2;
  const std::optional<int> keyLineRow = blanksKeyLine ? WindowRowOf(keyLine) : std::nullopt;
  // The key line is blanked where the window shows it, as a row drawn with
  // blanks: an erase from its first column, or blanks where that is shorter.
  if (keyLineRow && keyLine >= owned_ && ledger_.At(*keyLineRow).IsScreenRow(keyLine) &&
      !RowIsBlank(keyLine)) {
    const int shift = ShiftOf(keyLine);
    const int columns = std::min<int>(screen_.Columns(), termColumns_ - shift);
    const std::size_t erase = writer.EraseSize();
    if (erase > 0 && static_cast<std::size_t>(columns) > erase) {
      writer.EraseToEnd(*keyLineRow, shift);
    } else {
      for (int column = 0; column < columns; ++column)
        writer.Glyph(*keyLineRow, column + shift, Cell{' ', ATTR_NORMAL});
    }
  }
  writer.SelectAttribute(ATTR_NORMAL);
  // The shell starts its prompt where the cursor is: at the start of an
  // empty row below everything shown, a new row at the bottom if need be.
  const int cursorRow = WindowRowOf(screen_.CursorRow()).value_or(termRows_ - 1);
  const auto windowRowIsBlank = [&](int w) {
    const WindowRow& shown = ledger_.At(w);
    if (shown.holds == WindowRow::Holds::Others || shown.holds == WindowRow::Holds::Stale)
      return false;
    return (blanksKeyLine && shown.IsScreenRow(keyLine)) || ShowsNothing(shown);
  };
  const bool onItsOwnRow = screen_.CursorColumn() == 0 && ShiftOf(screen_.CursorRow()) == 0 &&
                           windowRowIsBlank(cursorRow);
  int target = onItsOwnRow ? cursorRow : cursorRow + 1;
  for (int row = termRows_ - 1; row >= target; --row) {
    if (!windowRowIsBlank(row)) {
      target = row + 1;
      break;
    }
  }
  if (target < termRows_) {
    writer.MoveTo(target, 0);
  } else {
    writer.LineFeedsOnLastRow(1);
  }
  writer.EraseHere();
  writer.ShowShape(STARTUP_CURSOR);
}

void TerminalRenderer::DrawDeferredKeyLine() {
  if (!std::exchange(keyLineDeferred_, false)) return;
  Reconcile();
}

std::string TerminalRenderer::TakeOutput() {
  return writer_.Take();
}

void TerminalRenderer::DrawRun(int row, int column, std::size_t count) {
  while (count > 0 && row < screen_.Rows()) {
    const std::size_t n =
        std::min<std::size_t>(count, static_cast<std::size_t>(screen_.Columns() - column));
    DrawRow(row, column, static_cast<int>(column + n - 1));
    count -= n;
    ++row;
    column = 0;
  }
}

void TerminalRenderer::DrawRow(int row, int first, int last) {
  // After a deferred line feed the row above the key line is drawn on the
  // window's last row; any other row is drawn once the feed has gone.
  const WindowRow& lastRow = ledger_.At(termRows_ - 1);
  const bool onDeferredRow = feedDeferred_ && row == place_.KeyLine() - 1 &&
                             (lastRow.IsScreenRow(row) || ShowsNothing(lastRow));
  if (!onDeferredRow) SendDeferredFeed();
  const std::optional<int> windowRow =
      onDeferredRow ? std::optional(termRows_ - 1) : WindowRowOf(row);
  if (!windowRow || row < owned_) return;
  // The deferred key line is drawn whole with the next placement.
  if (keyLineDeferred_ && *windowRow == place_.KeyLineWindowRow()) return;
  const WindowRow shown = ledger_.At(*windowRow);
  ledger_.Set(*windowRow, WindowRow::Screen(row));
  if (!shown.IsScreenRow(row) && !ShowsNothing(shown)) {
    // The window row shows something else: the whole row is drawn.
    DrawWindowRow(*windowRow, false);
    return;
  }
  const int shift = ShiftOf(row);
  const int shownColumns = std::min<int>(screen_.Columns(), termColumns_ - shift);
  if (first >= shownColumns) return;
  last = std::min(last, shownColumns - 1);
  // A blank tail up to the window's edge is erased in one sequence when that
  // is shorter than the blanks.
  int tail = last + 1;
  const std::size_t erase = writer_.EraseSize();
  if (last == shownColumns - 1 && erase > 0) {
    while (tail > first && ShowsNothingCell(screen_.At(U16(row), U16(tail - 1)))) --tail;
    if (last + 1 - tail <= static_cast<int>(erase)) tail = last + 1;
  }
  for (int column = first; column < tail; ++column)
    PutGlyph(*windowRow, column + shift, screen_.At(U16(row), U16(column)));
  if (tail <= last) EraseFrom(*windowRow, tail + shift);
  drawn_ = true;
}

void TerminalRenderer::DrawWindowRow(int windowRow, bool clean) {
  std::optional<int> row = place_.ScreenRowOf(windowRow);
  if (row && *row < owned_) row.reset();
  const int shift = row ? ShiftOf(*row) : 0;
  const int last =
      row ? ContentEnd(*row, std::min<int>(screen_.Columns(), termColumns_ - shift)) - 1 : -1;
  // Drawn as over a blank row; the rest is erased after it. On a row known
  // to be blank a run of blanks is stepped over where that is shorter.
  for (int column = 0; column <= last; ++column) {
    const Cell cell = screen_.At(U16(*row), U16(column));
    if (clean && column > 0 && ShowsNothingCell(cell)) {
      int next = column;
      while (ShowsNothingCell(screen_.At(U16(*row), U16(next)))) ++next;
      if (writer_.SkipTo(windowRow, next + shift)) {
        column = next - 1;
        continue;
      }
    }
    PutGlyph(windowRow, column + shift, cell);
  }
  if (last >= 0) drawn_ = true;
  if (clean || last + 1 + shift >= termColumns_) return;
  EraseFrom(windowRow, last + 1 + shift);
  drawn_ = true;
}

void TerminalRenderer::PutGlyph(int windowRow, int column, Cell cell) {
  writer_.Glyph(windowRow, column, cell);
  ledger_.Wrote(windowRow, column);
}

void TerminalRenderer::EraseFrom(int windowRow, int column) {
  writer_.EraseToEnd(windowRow, column);
  // Without an erase the rest of the row is written as blanks.
  if (writer_.EraseSize() > 0) {
    ledger_.ErasedFrom(windowRow, column);
  } else {
    ledger_.SetWritten(windowRow, termColumns_);
  }
}

void TerminalRenderer::MoveToModelCursor() {
  const std::optional<int> row = WindowRowOf(screen_.CursorRow());
  if (!row) return;
  writer_.MoveTo(*row,
                 std::min(screen_.CursorColumn() + ShiftOf(screen_.CursorRow()), termColumns_ - 1));
}

}  // namespace valscope
