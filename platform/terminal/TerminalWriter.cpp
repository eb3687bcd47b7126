#include "platform/terminal/TerminalWriter.h"

#include <utility>

#include "platform/os2/Os2Services.h"
#include "platform/terminal/Cp437.h"

namespace valscope {
namespace {

// A shape whose start line lies well above its end line is the tall cursor
// of insert mode; the terminal shows it as a block.
bool IsTallShape(CursorShape shape) {
  return shape.end >= shape.start + 3;
}

}  // namespace

TerminalWriter::TerminalWriter(const TerminalCapabilities& capabilities, GlyphSet glyphs,
                               int columns, int rows)
    : caps_(&capabilities), glyphs_(glyphs), columns_(columns), rows_(rows) {}

void TerminalWriter::SetWindow(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
}

void TerminalWriter::SetCursor(int row, int column) {
  cursorKnown_ = row >= 0 && column >= 0 && row < rows_ && column < columns_;
  cursorRow_ = row;
  cursorColumn_ = column;
}

std::optional<int> TerminalWriter::CursorRow() const {
  if (!cursorKnown_) return std::nullopt;
  return cursorRow_;
}

std::optional<int> TerminalWriter::CursorColumn() const {
  if (!cursorKnown_) return std::nullopt;
  return cursorColumn_;
}

void TerminalWriter::ForgetAttributesAndShape() {
  attrKnown_ = false;
  shapeKnown_ = false;
}

void TerminalWriter::MoveTo(int row, int column) {
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  if (!cursorKnown_ || !AppendRelativeMove(row, column)) out_ += caps_->CursorAddress(row, column);
  SetCursor(row, column);
}

bool TerminalWriter::AppendRelativeMove(int row, int column) {
  // From a known place a short relative move does where it is shorter: to
  // the row's start, one row up (back above the last row after a line feed
  // there), or to the start of the row below (the carriage returned first:
  // a line feed may keep the column or not).
  std::string_view start;
  if (cursorColumn_ != column) start = caps_->CarriageReturn();
  if (cursorRow_ == row) {
    if (column != 0) return false;
    out_ += start;
    return true;
  }
  std::string_view step;
  if (cursorRow_ == row + 1 && (cursorColumn_ == column || column == 0)) {
    step = caps_->CursorUp();
  } else if (cursorRow_ + 1 == row && column == 0) {
    step = caps_->CursorDown();
    start = caps_->CarriageReturn();
  }
  const std::size_t size = start.size() + step.size();
  if (step.empty() ||
      (size >= caps_->ShortestCursorAddress() && size >= caps_->CursorAddress(row, column).size()))
    return false;
  out_ += start;
  out_ += step;
  return true;
}

bool TerminalWriter::SkipTo(int row, int column) {
  if (!cursorKnown_ || cursorRow_ != row || column <= cursorColumn_) return false;
  const std::string right = caps_->CursorRight(column - cursorColumn_);
  if (right.empty() || right.size() >= static_cast<std::size_t>(column - cursorColumn_))
    return false;
  out_ += right;
  SetCursor(row, column);
  return true;
}

void TerminalWriter::SelectAttribute(std::uint8_t attr) {
  if (attrKnown_ && attr_ == attr) return;
  out_ += caps_->Attribute(attr);
  attrKnown_ = true;
  attr_ = attr;
}

void TerminalWriter::ShowShape(CursorShape shape) {
  if (!shape.visible) {
    if (!shapeKnown_ || cursorVisible_) out_ += caps_->CursorHidden();
    cursorVisible_ = false;
    shapeKnown_ = true;
    return;
  }
  const CursorStyle style =
      shape != STARTUP_CURSOR && IsTallShape(shape) ? CursorStyle::Block : CursorStyle::Default;
  if (shapeKnown_ && cursorVisible_ && style == cursorStyle_) return;
  if (style == CursorStyle::Block) {
    out_ += caps_->CursorInsert();
    styleChanged_ = true;
  } else {
    // The terminal's own style comes back by the entry's reset, and only
    // when this program has changed it.
    out_ += caps_->CursorNormal();
    if (std::exchange(styleChanged_, false)) out_ += caps_->CursorStyleReset();
  }
  cursorVisible_ = true;
  cursorStyle_ = style;
  shapeKnown_ = true;
}

void TerminalWriter::Glyph(int row, int column, Cell cell) {
  if (caps_->BottomRightScrolls() && row == rows_ - 1 && column == columns_ - 1) return;
  MoveTo(row, column);
  SelectAttribute(cell.attr);
  AppendGlyph(cell.ch);
  if (++cursorColumn_ >= columns_) cursorKnown_ = false;
}

std::size_t TerminalWriter::EraseSize() const {
  return caps_->EraseToEndOfLine().size();
}

void TerminalWriter::EraseToEnd(int row, int column) {
  MoveTo(row, column);
  SelectAttribute(ATTR_NORMAL);
  const std::string& erase = caps_->EraseToEndOfLine();
  if (!erase.empty()) {
    out_ += erase;
    return;
  }
  for (int at = column; at < columns_; ++at) {
    if (caps_->BottomRightScrolls() && row == rows_ - 1 && at == columns_ - 1) break;
    out_ += ' ';
  }
  cursorKnown_ = false;
}

bool TerminalWriter::FreshRowsFrom(int row) {
  const std::string remove = caps_->DeleteLines(rows_ - row);
  if (remove.empty()) return false;
  MoveTo(row, 0);
  SelectAttribute(ATTR_NORMAL);  // the rows that come in are blank in the default colours
  out_ += remove;
  return true;
}

void TerminalWriter::EraseHere() {
  out_ += caps_->EraseToEndOfLine();
}

void TerminalWriter::LineFeedsOnLastRow(int lines, bool eraseLastRow) {
  SelectAttribute(ATTR_NORMAL);  // the rows that come free are blank in the default colours
  const int bottom = rows_ - 1;
  if (cursorKnown_ && (cursorRow_ == bottom || cursorRow_ == bottom - 1)) {
    // From the row above the last one a line feed more gets there (after a
    // carriage return: the terminal may or may not return with the feed).
    if (cursorColumn_ != 0) out_ += caps_->CarriageReturn();
    if (cursorRow_ != bottom) out_ += caps_->LineFeeds(1);
  } else {
    out_ += caps_->CursorAddress(bottom, 0);
  }
  if (eraseLastRow) out_ += caps_->EraseToEndOfLine();
  out_ += caps_->LineFeeds(lines);
  SetCursor(bottom, 0);
}

void TerminalWriter::Bell() {
  out_ += caps_->Bell();
}

std::string TerminalWriter::Take() {
  return std::exchange(out_, std::string());
}

void TerminalWriter::AppendGlyph(std::uint8_t ch) {
  if (glyphs_ == GlyphSet::Utf8) {
    AppendUtf8(out_, Cp437Glyph(ch));
  } else {
    out_ += ch >= 32 && ch <= 126 ? static_cast<char>(ch) : ch == 0 ? ' ' : '?';
  }
}

}  // namespace valscope
