#include "platform/TerminalRenderer.h"

#include <algorithm>
#include <utility>

#include "platform/ConsoleWrite.h"
#include "platform/Cp437.h"
#include "platform/Os2Services.h"

namespace valscope {
namespace {

// A shape whose start line lies well above its end line is the tall cursor
// of insert mode; the terminal shows it as a block.
bool IsTallShape(CursorShape shape) {
  return shape.end >= shape.start + 3;
}

// A cell that shows nothing: a blank in the default colours.
bool ShowsNothing(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0) && cell.attr == ATTR_NORMAL;
}

}  // namespace

TerminalRenderer::TerminalRenderer(TerminalCapabilities capabilities, std::uint16_t columns,
                                   std::uint16_t rows, GlyphSet glyphs)
    : caps_(std::make_shared<const TerminalCapabilities>(std::move(capabilities))),
      screen_(columns, rows),
      termColumns_(screen_.Columns()),
      termRows_(screen_.Rows()),
      glyphs_(glyphs),
      regionBottom_(static_cast<std::uint16_t>(termRows_ - 1)) {
  screen_.SetCursorShape(STARTUP_CURSOR);
}

void TerminalRenderer::SetTerminalCursor(std::uint16_t row, std::uint16_t column) {
  cursorKnown_ = row < termRows_ && column < termColumns_;
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::uint16_t TerminalRenderer::BandRows() const {
  const std::uint16_t rows = screen_.Rows();
  if (termRows_ >= rows) return rows;
  return termRows_ >= 2 ? static_cast<std::uint16_t>(termRows_ - 1) : 1;
}

std::uint16_t TerminalRenderer::LowestBandTop() const {
  const std::uint16_t rows = screen_.Rows();
  if (termRows_ >= rows) return 0;
  // With two rows or more the band moves over the rows above the key line,
  // in a single row over all of them.
  const std::uint16_t span = termRows_ >= 2 ? static_cast<std::uint16_t>(rows - 1) : rows;
  return static_cast<std::uint16_t>(span - BandRows());
}

std::optional<std::uint16_t> TerminalRenderer::WindowRowOf(std::uint16_t row) const {
  const std::uint16_t rows = screen_.Rows();
  if (row >= rows) return std::nullopt;
  if (termRows_ >= rows) return row;
  if (termRows_ >= 2 && row == rows - 1) return static_cast<std::uint16_t>(termRows_ - 1);
  if (row >= bandTop_ && row < bandTop_ + BandRows())
    return static_cast<std::uint16_t>(row - bandTop_);
  return std::nullopt;
}

std::optional<std::uint16_t> TerminalRenderer::ModelRowOf(std::uint16_t windowRow) const {
  const std::uint16_t rows = screen_.Rows();
  if (termRows_ >= rows) return windowRow < rows ? std::optional(windowRow) : std::nullopt;
  if (termRows_ >= 2 && windowRow == termRows_ - 1) return static_cast<std::uint16_t>(rows - 1);
  if (windowRow < BandRows()) return static_cast<std::uint16_t>(bandTop_ + windowRow);
  return std::nullopt;
}

std::uint16_t TerminalRenderer::BandTopShowing(std::uint16_t row) const {
  const std::uint16_t rows = screen_.Rows();
  if (termRows_ >= rows || (termRows_ >= 2 && row == rows - 1)) return bandTop_;
  if (row < bandTop_) return row;
  if (row >= bandTop_ + BandRows()) return static_cast<std::uint16_t>(row - BandRows() + 1);
  return bandTop_;
}

void TerminalRenderer::FollowRow(std::uint16_t row) {
  MoveBand(BandTopShowing(row));
}

void TerminalRenderer::MoveBand(std::uint16_t top) {
  if (top == bandTop_) return;
  const std::uint16_t old = bandTop_;
  bandTop_ = top;
  const std::uint16_t band = BandRows();
  // Moving down by less than the band is a scroll of the band's rows: the
  // rows that leave at its top go into the terminal's scrollback.
  if (top > old && top - old < band && band > 1 &&
      ScrollWindowRows(0, static_cast<std::uint16_t>(band - 1),
                       static_cast<std::uint16_t>(top - old))) {
    for (int row = band - (top - old); row < band; ++row) {
      DrawWindowRow(static_cast<std::uint16_t>(row), true);
    }
    return;
  }
  for (std::uint16_t row = 0; row < band; ++row) DrawWindowRow(row, false);
}

void TerminalRenderer::SetMode(std::uint16_t columns, std::uint16_t rows) {
  screen_.Resize(columns, rows);
  bandTop_ = LowestBandTop();
  // The whole window is cleared, beyond the mode's own area too.
  SelectAttribute(ATTR_NORMAL);
  out_ += caps_->ClearScreen();
  cursorKnown_ = false;
  drawn_ = true;
}

std::uint16_t TerminalRenderer::WriteCharStrAtt(const std::uint8_t* text, std::uint16_t length,
                                                std::uint16_t row, std::uint16_t column,
                                                std::uint8_t attr) {
  const std::uint16_t written = screen_.WriteCharStrAtt(text, length, row, column, attr);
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
  if (!screen_.ScrollUp(top, left, bottom, right, lines, fill)) return false;
  bottom = std::min<std::uint16_t>(bottom, screen_.Rows() - 1);
  right = std::min<std::uint16_t>(right, screen_.Columns() - 1);
  if (lines == 0) return true;
  const bool wholeRows = left == 0 && right == screen_.Columns() - 1;
  // The rows of the rectangle that the window shows, in runs that stand in
  // the window one under the other.
  for (std::uint16_t first = top; first <= bottom;) {
    const std::optional<std::uint16_t> windowFirst = WindowRowOf(first);
    if (!windowFirst) {
      ++first;
      continue;
    }
    std::uint16_t last = first;
    while (last < bottom &&
           WindowRowOf(static_cast<std::uint16_t>(last + 1)) == *windowFirst + (last + 1 - first)) {
      ++last;
    }
    const std::uint16_t windowLast = static_cast<std::uint16_t>(*windowFirst + (last - first));
    const int height = last - first + 1;
    // Whole rows move as a scroll of the window's lines; the rows that come
    // free are drawn from the model (the fill, or rows from below the run).
    if (wholeRows && height > lines &&
        ScrollWindowRows(*windowFirst, windowLast, static_cast<std::uint16_t>(lines))) {
      for (int row = windowLast - lines + 1; row <= windowLast; ++row) {
        DrawWindowRow(static_cast<std::uint16_t>(row), true);
      }
    } else if (wholeRows) {
      for (std::uint16_t row = *windowFirst; row <= windowLast; ++row) DrawWindowRow(row, false);
    } else {
      for (std::uint16_t row = first; row <= last; ++row) DrawRow(row, left, right);
    }
    first = static_cast<std::uint16_t>(last + 1);
  }
  static_cast<void>(fill);
  return true;
}

bool TerminalRenderer::ScrollWindowRows(std::uint16_t top, std::uint16_t bottom,
                                        std::uint16_t lines) {
  if (bottom <= top || !caps_->CanScrollRegion()) return false;
  SelectAttribute(ATTR_NORMAL);  // the rows that come free are blank in the default colours
  SetScrollRegion(top, bottom);
  if (cursorKnown_ && cursorRow_ == bottom) {
    if (cursorColumn_ != 0) out_ += caps_->CarriageReturn();
  } else {
    MoveTo(bottom, 0);
  }
  out_ += caps_->ScrollForward(lines);
  SetTerminalCursor(bottom, 0);
  drawn_ = true;
  return true;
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

void TerminalRenderer::ShowShape(CursorShape shape) {
  if (!shape.visible) {
    if (!shapeKnown_ || cursorVisible_) out_ += caps_->CursorHidden();
    cursorVisible_ = false;
    shapeKnown_ = true;
    return;
  }
  const CursorStyle style =
      shape != STARTUP_CURSOR && IsTallShape(shape) ? CursorStyle::Block : CursorStyle::Default;
  if (shapeKnown_ && cursorVisible_ && style == cursorStyle_) return;
  out_ += style == CursorStyle::Block ? caps_->CursorInsert() : caps_->CursorNormal();
  cursorVisible_ = true;
  cursorStyle_ = style;
  shapeKnown_ = true;
}

void TerminalRenderer::ConsoleWrite(const std::uint8_t* bytes, std::size_t count) {
  // The renderer's own video operations update the model and draw the change.
  struct Drawing final : ConsoleDrawing {
    explicit Drawing(TerminalRenderer& r) : renderer(r) {}
    void WriteGlyph(std::uint8_t ch, std::uint16_t row, std::uint16_t column) override {
      renderer.WriteCharStrAtt(&ch, 1, row, column, ATTR_NORMAL);
    }
    void ScrollScreen() override {
      renderer.ScrollUp(0, 0, static_cast<std::uint16_t>(renderer.screen_.Rows() - 1),
                        static_cast<std::uint16_t>(renderer.screen_.Columns() - 1), 1,
                        Cell{' ', ATTR_NORMAL});
    }
    void Ring() override { renderer.Bell(); }
    TerminalRenderer& renderer;
  } drawing(*this);
  WriteToConsole(screen_, bytes, count, drawing);
  FollowRow(screen_.CursorRow());
}

void TerminalRenderer::Bell() {
  out_ += caps_->Bell();
}

void TerminalRenderer::Resize(std::uint16_t columns, std::uint16_t rows) {
  termColumns_ = std::max<std::uint16_t>(columns, 1);
  termRows_ = std::max<std::uint16_t>(rows, 1);
  bandTop_ = std::min(bandTop_, LowestBandTop());
  // With the cursor on the key line (the key prompt waits there), the rows
  // right above it hold what the prompt answers, the report: the band shows
  // them too.
  std::uint16_t shown = screen_.CursorRow();
  if (shown == screen_.Rows() - 1 && shown > 0) --shown;
  bandTop_ = BandTopShowing(shown);
  if (drawn_) DrawAllAgain();
}

void TerminalRenderer::DrawAllAgain() {
  out_ += caps_->Attribute(ATTR_NORMAL);
  attrKnown_ = true;
  attr_ = ATTR_NORMAL;
  if (caps_->HasScrollRegion()) out_ += caps_->ScrollRegion(0, termRows_ - 1);
  regionKnown_ = true;
  regionTop_ = 0;
  regionBottom_ = static_cast<std::uint16_t>(termRows_ - 1);
  out_ += caps_->ClearScreen();
  cursorKnown_ = false;
  shapeKnown_ = false;
  drawn_ = true;
  for (std::uint16_t row = 0; row < termRows_; ++row) DrawWindowRow(row, true);
}

void TerminalRenderer::PlaceTerminalCursor() {
  if (!drawn_) return;  // nothing has been sent: the terminal is left alone
  FollowRow(screen_.CursorRow());
  MoveToModelCursor();
  ShowShape(screen_.Shape());
}

std::string TerminalRenderer::Ending() const {
  TerminalRenderer copy = *this;
  copy.out_.clear();
  copy.AppendEnding();
  return std::move(copy.out_);
}

void TerminalRenderer::AppendEnding() {
  if (!drawn_) return;
  const std::uint16_t keyLine = static_cast<std::uint16_t>(screen_.Rows() - 1);
  if (screen_.Rows() >= 2) {
    bool blank = true;
    for (std::uint16_t column = 0; column < screen_.Columns(); ++column)
      blank = blank && ShowsNothing(screen_.At(keyLine, column));
    if (!blank) WriteNCell(Cell{' ', ATTR_NORMAL}, screen_.Columns(), keyLine, 0);
  }
  FollowRow(screen_.CursorRow());
  SelectAttribute(ATTR_NORMAL);
  if (caps_->HasScrollRegion() && !RegionIsWholeWindow())
    SetScrollRegion(0, static_cast<std::uint16_t>(termRows_ - 1));
  // The shell starts its prompt where the cursor is: at the start of an
  // empty row below everything shown, a new row at the bottom if need be.
  const std::uint16_t cursorRow =
      WindowRowOf(screen_.CursorRow()).value_or(static_cast<std::uint16_t>(termRows_ - 1));
  const bool onItsOwnRow = screen_.CursorColumn() == 0 && RowIsBlank(cursorRow);
  int target = onItsOwnRow ? cursorRow : cursorRow + 1;
  for (int row = termRows_ - 1; row >= target; --row) {
    if (!RowIsBlank(static_cast<std::uint16_t>(row))) {
      target = row + 1;
      break;
    }
  }
  if (target < termRows_) {
    MoveTo(static_cast<std::uint16_t>(target), 0);
  } else {
    MoveTo(static_cast<std::uint16_t>(termRows_ - 1), 0);
    out_ += caps_->ScrollForward(1);
    SetTerminalCursor(static_cast<std::uint16_t>(termRows_ - 1), 0);
  }
  out_ += caps_->EraseToEndOfLine();
  ShowShape(STARTUP_CURSOR);
}

std::string TerminalRenderer::TakeOutput() {
  return std::exchange(out_, std::string());
}

void TerminalRenderer::DrawRun(std::uint16_t row, std::uint16_t column, std::size_t count) {
  while (count > 0 && row < screen_.Rows()) {
    const std::size_t n = std::min<std::size_t>(count, screen_.Columns() - column);
    DrawRow(row, column, static_cast<std::uint16_t>(column + n - 1));
    count -= n;
    ++row;
    column = 0;
  }
}

void TerminalRenderer::DrawRow(std::uint16_t row, std::uint16_t first, std::uint16_t last) {
  const std::optional<std::uint16_t> windowRow = WindowRowOf(row);
  const std::uint16_t shown = std::min(screen_.Columns(), termColumns_);
  if (!windowRow || first >= shown) return;
  last = std::min<std::uint16_t>(last, shown - 1);
  // A blank tail up to the window's edge is erased in one sequence when that
  // is shorter than the blanks.
  std::uint16_t tail = static_cast<std::uint16_t>(last + 1);
  const std::string erase = caps_->EraseToEndOfLine();
  if (last == shown - 1 && !erase.empty()) {
    while (tail > first && ShowsNothing(screen_.At(row, static_cast<std::uint16_t>(tail - 1))))
      --tail;
    if (last + 1 - tail <= static_cast<int>(erase.size()))
      tail = static_cast<std::uint16_t>(last + 1);
  }
  for (std::uint16_t column = first; column < tail; ++column) {
    if (caps_->BottomRightScrolls() && *windowRow == termRows_ - 1 && column == termColumns_ - 1)
      continue;
    const Cell& cell = screen_.At(row, column);
    MoveTo(*windowRow, column);
    SelectAttribute(cell.attr);
    AppendGlyph(cell.ch);
    // After the last column the terminal holds its cursor in a pending wrap;
    // the next draw positions it afresh.
    if (++cursorColumn_ >= termColumns_) cursorKnown_ = false;
  }
  if (tail <= last) {
    MoveTo(*windowRow, tail);
    SelectAttribute(ATTR_NORMAL);
    out_ += erase;
    drawn_ = true;
  }
}

void TerminalRenderer::DrawWindowRow(std::uint16_t windowRow, bool clean) {
  const std::optional<std::uint16_t> row = ModelRowOf(windowRow);
  const std::uint16_t shown = row ? std::min(screen_.Columns(), termColumns_) : 0;
  int last = -1;
  for (std::uint16_t column = 0; column < shown; ++column) {
    if (!ShowsNothing(screen_.At(*row, column))) last = column;
  }
  if (last >= 0) DrawRow(*row, 0, static_cast<std::uint16_t>(last));
  if (clean || last + 1 >= termColumns_) return;
  // The rest of the window row is erased.
  MoveTo(windowRow, static_cast<std::uint16_t>(last + 1));
  SelectAttribute(ATTR_NORMAL);
  const std::string erase = caps_->EraseToEndOfLine();
  if (!erase.empty()) {
    out_ += erase;
  } else {
    for (int column = last + 1; column < termColumns_; ++column) {
      if (caps_->BottomRightScrolls() && windowRow == termRows_ - 1 && column == termColumns_ - 1)
        break;
      out_ += ' ';
    }
    cursorKnown_ = false;
  }
  drawn_ = true;
}

bool TerminalRenderer::RowIsBlank(std::uint16_t windowRow) const {
  const std::optional<std::uint16_t> row = ModelRowOf(windowRow);
  if (!row) return true;
  const std::uint16_t shown = std::min(screen_.Columns(), termColumns_);
  for (std::uint16_t column = 0; column < shown; ++column) {
    if (!ShowsNothing(screen_.At(*row, column))) return false;
  }
  return true;
}

void TerminalRenderer::MoveTo(std::uint16_t row, std::uint16_t column) {
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  out_ += caps_->CursorAddress(row, column);
  SetTerminalCursor(row, column);
}

void TerminalRenderer::MoveToModelCursor() {
  const std::optional<std::uint16_t> row = WindowRowOf(screen_.CursorRow());
  if (!row) return;
  MoveTo(*row, std::min<std::uint16_t>(screen_.CursorColumn(), termColumns_ - 1));
}

void TerminalRenderer::SetScrollRegion(std::uint16_t top, std::uint16_t bottom) {
  if (regionKnown_ && regionTop_ == top && regionBottom_ == bottom) return;
  out_ += caps_->ScrollRegion(top, bottom);
  regionKnown_ = true;
  regionTop_ = top;
  regionBottom_ = bottom;
  cursorKnown_ = false;  // setting the region moves the cursor
}

bool TerminalRenderer::RegionIsWholeWindow() const {
  return regionKnown_ && regionTop_ == 0 && regionBottom_ == termRows_ - 1;
}

void TerminalRenderer::SelectAttribute(std::uint8_t attr) {
  if (attrKnown_ && attr_ == attr) return;
  out_ += caps_->Attribute(attr);
  attrKnown_ = true;
  attr_ = attr;
}

void TerminalRenderer::AppendGlyph(std::uint8_t ch) {
  drawn_ = true;
  if (glyphs_ == GlyphSet::Utf8) {
    AppendUtf8(out_, Cp437Glyph(ch));
  } else {
    out_ += ch >= 32 && ch <= 126 ? static_cast<char>(ch) : ch == 0 ? ' ' : '?';
  }
}

}  // namespace valscope
