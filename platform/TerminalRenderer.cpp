#include "platform/TerminalRenderer.h"

#include <algorithm>
#include <utility>

#include "platform/ConsoleWrite.h"
#include "platform/Cp437.h"

namespace valscope {
namespace {

const char* const CSI = "\x1b[";

// The ANSI colour number of each colour of the PC palette (blue and red, cyan
// and brown swap places).
int AnsiColour(int pc) {
  static const int table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return table[pc & 7];
}

// A shape whose start line lies well above its end line is the tall cursor
// of insert mode; the terminal shows it as a block.
bool IsTallShape(CursorShape shape) {
  return shape.end >= shape.start + 3;
}

}  // namespace

std::string AttributeSgr(std::uint8_t attr) {
  if (attr == 0x07) return std::string(CSI) + "0m";
  if (attr == 0x70) return std::string(CSI) + "0;7m";
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  std::string sgr = std::string(CSI) + "0;";
  sgr += std::to_string((foreground >= 8 ? 90 : 30) + AnsiColour(foreground));
  sgr += ';' + std::to_string(40 + AnsiColour(background));
  if (attr & 0x80) sgr += ";5";
  return sgr + 'm';
}

TerminalRenderer::TerminalRenderer(std::uint16_t columns, std::uint16_t rows, GlyphSet glyphs,
                                   RegionLostCheck regionLost)
    : screen_(columns, rows),
      termColumns_(screen_.Columns()),
      termRows_(screen_.Rows()),
      glyphs_(glyphs),
      regionBottom_(static_cast<std::uint16_t>(termRows_ - 1)),
      regionLost_(std::move(regionLost)) {
  screen_.SetCursorShape(STARTUP_CURSOR);
}

void TerminalRenderer::SetTerminalCursor(std::uint16_t row, std::uint16_t column) {
  cursorKnown_ = row < termRows_ && column < termColumns_;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void TerminalRenderer::SetMode(std::uint16_t columns, std::uint16_t rows) {
  screen_.Resize(columns, rows);
  const std::uint16_t coveredRows = std::min(screen_.Rows(), termRows_);
  const bool fullWidth = screen_.Columns() >= termColumns_;
  SelectAttribute(7);
  if (fullWidth && coveredRows == termRows_) {
    out_ += std::string(CSI) + "2J";
    return;
  }
  const std::string erase = fullWidth ? std::string(CSI) + "2K"
                                      : std::string(CSI) + std::to_string(screen_.Columns()) + 'X';
  for (std::uint16_t row = 0; row < coveredRows; ++row) {
    MoveTo(row, 0);
    out_ += erase;
  }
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
  if (lines == 0 || top >= termRows_) return true;
  const std::uint16_t shownBottom = std::min<std::uint16_t>(bottom, termRows_ - 1);
  const bool fullWidth =
      left == 0 && right == screen_.Columns() - 1 && screen_.Columns() >= termColumns_;
  if (!fullWidth || shownBottom == top) {
    for (std::uint16_t row = top; row <= shownBottom; ++row) DrawRow(row, left, right);
    return true;
  }
  // Whole terminal lines: scroll them inside a scroll region, which stays
  // set for the next scroll of the same lines. The rows that come free are
  // erased in the fill's background; they are drawn from the model when
  // erasing cannot show the fill, or when they take rows from below the
  // terminal's edge.
  const int shift = std::min<int>(lines, shownBottom - top + 1);
  SelectAttribute(fill.attr);
  SetScrollRegion(top, shownBottom);
  if (shift == 1 && cursorKnown_ && cursorRow_ == shownBottom && cursorColumn_ == 0) {
    // A line feed on the region's bottom row scrolls it by one. The cursor
    // stays in the first column whether or not the terminal driver sends a
    // carriage return with it.
    out_ += '\n';
  } else {
    out_ += CSI + std::to_string(shift) + 'S';
  }
  const bool erasedIsFill =
      (fill.ch == ' ' || fill.ch == 0) && fill.attr != 0x70 && bottom == shownBottom;
  if (!erasedIsFill) {
    for (int row = shownBottom - shift + 1; row <= shownBottom; ++row) {
      DrawRow(static_cast<std::uint16_t>(row), 0, right);
    }
  }
  return true;
}

bool TerminalRenderer::SetCursorPosition(std::uint16_t row, std::uint16_t column) {
  return screen_.SetCursorPosition(row, column);
}

void TerminalRenderer::SetCursorShape(CursorShape shape) {
  screen_.SetCursorShape(shape);
}

void TerminalRenderer::ShowShape(CursorShape shape) {
  if (!shape.visible) {
    if (cursorVisible_) out_ += std::string(CSI) + "?25l";
    cursorVisible_ = false;
    return;
  }
  if (!cursorVisible_) out_ += std::string(CSI) + "?25h";
  cursorVisible_ = true;
  const CursorStyle style =
      shape != STARTUP_CURSOR && IsTallShape(shape) ? CursorStyle::Block : CursorStyle::Default;
  if (style != cursorStyle_)
    out_ += std::string(CSI) + (style == CursorStyle::Block ? "2 q" : "0 q");
  cursorStyle_ = style;
}

void TerminalRenderer::ConsoleWrite(const std::uint8_t* bytes, std::size_t count) {
  // The renderer's own Vio operations update the model and draw the change.
  struct Drawing final : ConsoleDrawing {
    explicit Drawing(TerminalRenderer& r) : renderer(r) {}
    void WriteGlyph(std::uint8_t ch, std::uint16_t row, std::uint16_t column) override {
      renderer.WriteCharStrAtt(&ch, 1, row, column, 7);
    }
    void ScrollScreen() override {
      renderer.ScrollUp(0, 0, static_cast<std::uint16_t>(renderer.screen_.Rows() - 1),
                        static_cast<std::uint16_t>(renderer.screen_.Columns() - 1), 1,
                        Cell{' ', 7});
    }
    void Ring() override { renderer.Bell(); }
    TerminalRenderer& renderer;
  } drawing(*this);
  WriteToConsole(screen_, bytes, count, drawing);
}

void TerminalRenderer::Bell() {
  out_ += '\a';
}

void TerminalRenderer::PlaceTerminalCursor() {
  MoveToModelCursor();
  ShowShape(screen_.Shape());
}

void TerminalRenderer::AppendRestore() {
  MoveToModelCursor();
  if (attrKnown_ && attr_ != 7) SelectAttribute(7);
  ShowShape(STARTUP_CURSOR);
  if (!RegionIsWholeScreen()) {
    // Setting the region homes the cursor: it is saved before (ESC 7) and
    // put back after (ESC 8), so that what comes next appears where the
    // output ended.
    out_ += "\0337\x1b[r\0338";
    NoteRegion(0, static_cast<std::uint16_t>(termRows_ - 1));
  }
}

void TerminalRenderer::ClearTerminal() {
  out_ += std::string(CSI) + "0m" + CSI + "?25h" + CSI + "0 q" + CSI + 'r' + CSI + "2J";
  attrKnown_ = true;
  attr_ = 7;
  cursorVisible_ = true;
  cursorStyle_ = CursorStyle::Default;
  NoteRegion(0, static_cast<std::uint16_t>(termRows_ - 1));
  SetTerminalCursor(0, 0);  // resetting the region homed it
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
  if (row >= termRows_) return;
  last = std::min<std::uint16_t>(last, termColumns_ - 1);
  for (std::uint16_t column = first; column <= last; ++column) {
    const Cell& cell = screen_.At(row, column);
    MoveTo(row, column);
    SelectAttribute(cell.attr);
    AppendGlyph(cell.ch);
    // After the last column the terminal holds its cursor in a pending wrap;
    // the next draw positions it afresh.
    if (++cursorColumn_ >= termColumns_) cursorKnown_ = false;
  }
}

void TerminalRenderer::MoveTo(std::uint16_t row, std::uint16_t column) {
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  // The first row and the first column are the defaults of the sequence.
  out_ += CSI;
  if (row > 0) out_ += std::to_string(row + 1);
  if (column > 0) out_ += ';' + std::to_string(column + 1);
  out_ += 'H';
  SetTerminalCursor(row, column);
}

void TerminalRenderer::MoveToModelCursor() {
  if (screen_.CursorRow() < termRows_ && screen_.CursorColumn() < termColumns_) {
    MoveTo(screen_.CursorRow(), screen_.CursorColumn());
  }
}

void TerminalRenderer::SetScrollRegion(std::uint16_t top, std::uint16_t bottom) {
  if (regionLost_ && regionLost_()) regionKnown_ = false;
  if (regionKnown_ && regionTop_ == top && regionBottom_ == bottom) return;
  NoteRegion(top, bottom);
  if (RegionIsWholeScreen()) {
    out_ += std::string(CSI) + 'r';
  } else {
    out_ += CSI + std::to_string(top + 1) + ';' + std::to_string(bottom + 1) + 'r';
  }
  SetTerminalCursor(0, 0);  // setting the region homes the cursor
}

void TerminalRenderer::NoteRegion(std::uint16_t top, std::uint16_t bottom) {
  regionKnown_ = true;
  regionTop_ = top;
  regionBottom_ = bottom;
}

bool TerminalRenderer::RegionIsWholeScreen() const {
  return regionKnown_ && regionTop_ == 0 && regionBottom_ == termRows_ - 1;
}

void TerminalRenderer::SelectAttribute(std::uint8_t attr) {
  if (attrKnown_ && attr_ == attr) return;
  out_ += AttributeSgr(attr);
  attrKnown_ = true;
  attr_ = attr;
}

void TerminalRenderer::AppendGlyph(std::uint8_t ch) {
  if (glyphs_ == GlyphSet::Utf8) {
    AppendUtf8(out_, Cp437Glyph(ch));
  } else {
    out_ += ch >= 32 && ch <= 126 ? static_cast<char>(ch) : ch == 0 ? ' ' : '?';
  }
}

}  // namespace valscope
