/*
 * Fits the console to the screen it starts on, draws the key line and gives the screen back at the
 * end. PrepareConsole runs first, as it fills the adapter, the display, the descriptor and the
 * start-up cursor that later steps read. SelectDescriptor turns a mode into one the device works
 * in and hands its size to the console, whose state then supplies the width and height. A mode
 * that has to change is only marked as pending at start-up; ResetScreenMode is the step that sets
 * it.
 */
#include "runtime/output/ScreenMode.h"

#include "runtime/output/ConsoleSteps.h"

namespace valscope {
namespace {

constexpr std::uint8_t KEY_LABEL_COUNT = 12;
// Blanks after a one-digit number. With the number and the closing blank a field is 1 + 6 + 1
// columns, or 2 + 5 + 1 from key 10 on, so it takes 8 either way, the divisor that gives the
// number of fields in RedrawKeyLine.
constexpr std::uint8_t KEY_LABEL_WIDTH = 6;

// Vertical resolutions of a 25-row mode that have a cursor of their own.
constexpr std::uint16_t RESOLUTION_350 = 350;
constexpr std::uint16_t RESOLUTION_400 = 400;

}  // namespace

void ScreenMode::SetNormalCursor(std::uint16_t verticalResolution) {
  std::uint8_t line = 7;
  if (verticalResolution == RESOLUTION_350) line = 12;
  if (verticalResolution == RESOLUTION_400) line = 14;
  console_.SetCursorLines({line, line});
}

void ScreenMode::SelectDescriptor(std::uint8_t colourFlag, std::uint16_t columns,
                                  std::uint16_t rows) {
  TextModeDescriptor d;
  if (display_ == DISPLAY_MONOCHROME) {
    d = TextModeDescriptor{ADAPTER_MODE_MONO, 0, COLOURS_NONE, 80, 25, ATTR_NORMAL, true};
  } else {
    const bool narrow = columns == 40;
    d = TextModeDescriptor{
        static_cast<std::uint8_t>((narrow ? ADAPTER_MODE_TEXT_40 : ADAPTER_MODE_TEXT_80) +
                                  colourFlag),
        static_cast<std::uint8_t>(colourFlag ? FBTYPE_NOT_MONO
                                             : FBTYPE_NOT_MONO | FBTYPE_NO_COLOUR_BURST),
        COLOURS_16,
        static_cast<std::uint8_t>(narrow ? 40 : 80),
        25,
        ATTR_NORMAL,
        false};
  }
  // The row count is taken over only if the width was. A screen of 132 columns and 43 rows gets 80
  // by 25; one of 80 by 43 on a VGA keeps its 43 rows, unless the display is DISPLAY_COLOUR, which
  // leaves 25.
  if (columns == d.columns) {
    const bool colourDisplay = display_ == DISPLAY_COLOUR;
    const bool rowsAccepted =
        rows == 25 ||
        (!colourDisplay && rows == 43 && (adapter_ == ADAPTER_EGA || adapter_ == ADAPTER_VGA)) ||
        (!colourDisplay && rows == 50 && adapter_ == ADAPTER_VGA);
    if (rowsAccepted) d.rows = static_cast<std::uint8_t>(rows);
  }
  descriptor_ = d;
  console_.AdoptTextMode(d.columns, d.rows, d.attribute);
}

void ScreenMode::PrepareConsole() {
  VIOMODEINFO mode;
  os_.VioGetMode(mode, VIO_HANDLE);
  const ScreenModeFound found = FindScreenMode(mode);
  VIOCONFIGINFO config;
  os_.VioGetConfig(0, config, VIO_HANDLE);
  const VideoConfig video = TakeVideoConfig(config, found.adapterMode);
  adapter_ = video.adapter;
  display_ = video.display;

  // The device always works in text; a graphics mode is replaced.
  std::uint8_t colourFlag = found.colourFlag;
  // For this graphics mode FindScreenMode gives the flag the other way round from text: 0 with
  // colour burst, 1 without. Flipping it carries the burst setting over to the text mode.
  if (found.screenMode == SCREEN_MODE_GRAPHICS_4) colourFlag ^= 1;
  SelectDescriptor(colourFlag, mode.col, mode.row);
  const ConsoleState& st = console_.State();

  const bool resetPending =
      found.screenMode != SCREEN_MODE_TEXT || mode.col != st.width || mode.row != st.height;
  console_.SetResetPending(resetPending);
  savedMode_ = SavedMode{colourFlag, st.width, st.height};
  if (st.height == 25) SetNormalCursor(mode.vres);

  std::uint16_t row = 0, column = 0;
  os_.VioGetCurPos(row, column, VIO_HANDLE);
  VIOCURSORINFO cursor;
  os_.VioGetCurType(cursor, VIO_HANDLE);
  startupCursor_ = cursor.yStart > cursor.cEnd
                       ? st.normalCursor
                       : CursorLines{static_cast<std::uint8_t>(cursor.yStart),
                                     static_cast<std::uint8_t>(cursor.cEnd)};
  console_.ForgetCursorShape();

  const StartPosition start = FindStartPosition(resetPending, row, column, st.height);
  if (start.onLastRow) console_.MarkStartedOnLastRow();
  console_.SetPosition({start.row, start.column});
}

void ScreenMode::ResetScreenMode() {
  VIOMODEINFO mode;
  mode.cb = VIOMODEINFO_SET_LENGTH;
  mode.fbType = descriptor_.mono ? 0 : descriptor_.fbType;
  mode.color = descriptor_.mono ? std::uint8_t{COLOURS_NONE} : descriptor_.colours;
  mode.col = descriptor_.columns;
  mode.row = descriptor_.rows;
  os_.VioSetMode(mode, VIO_HANDLE);
  // The new mode's vertical resolution decides the cursor's lines.
  VIOMODEINFO set;
  os_.VioGetMode(set, VIO_HANDLE);
  SetNormalCursor(console_.State().height == 25 ? set.vres : 0);
  console_.ForgetCursorShape();
  console_.HideCursor();
  const std::uint8_t fill[2] = {' ', console_.State().fillAttr};
  os_.VioScrollUp(0, 0, VIO_TO_EDGE, VIO_TO_EDGE, VIO_CLEAR_LINES, fill, VIO_HANDLE);
  console_.PlaceCursor(1, 1);
}

void ScreenMode::ToggleKeyLine() {
  keyLineOn_ = !keyLineOn_;
  RedrawKeyLine();
}

void ScreenMode::RedrawKeyLine() {
  // Until EndKeyLine the console counts as busy with the key line, which keeps these characters
  // out of redirected output.
  const ConsolePosition back = console_.BeginKeyLine();
  const ConsoleState& st = console_.State();
  if (!keyLineOn_) {
    console_.EnsureScreen();
    const std::uint8_t blank[2] = {' ', st.fillAttr};
    os_.VioWrtNCell(blank, st.width, st.height - 1, 0, VIO_HANDLE);
  } else {
    console_.HideCursor();
    // All soft-key labels are empty in this program: numbers and blanks, so
    // the reverse attribute of a label with text is never swapped in.
    const std::uint8_t shown = static_cast<std::uint8_t>(st.width / 8);
    std::uint8_t key = 1;
    for (std::uint8_t i = 0; i < shown; ++i) {
      if (key >= 10) console_.WriteChar(static_cast<std::uint8_t>('0' + key / 10));
      console_.WriteChar(static_cast<std::uint8_t>('0' + key % 10));
      const std::uint8_t fieldWidth = key >= 10 ? KEY_LABEL_WIDTH - 1 : KEY_LABEL_WIDTH;
      for (std::uint8_t k = 0; k < fieldWidth; ++k) console_.WriteChar(' ');
      console_.WriteChar(' ');
      key = key == KEY_LABEL_COUNT ? 1 : static_cast<std::uint8_t>(key + 1);
    }
  }
  console_.EndKeyLine(back);
}

void ScreenMode::RestoreConsole() {
  SelectDescriptor(savedMode_.colourFlag, savedMode_.width, savedMode_.height);
  // The saved mode would be set again here if it differed from the one in
  // force; no statement of this program sets a mode, so it never does.
  console_.HideCursor();
  std::uint16_t row = 0, column = 0;
  os_.VioGetCurPos(row, column, VIO_HANDLE);
  console_.SetPosition({static_cast<std::uint8_t>(row + 1), static_cast<std::uint8_t>(column + 1)});
  // Cleared first so that the redraw takes the blanking branch and empties the last row, whether
  // or not the key line was on.
  keyLineOn_ = false;
  RedrawKeyLine();
  console_.SetCursor({startupCursor_.start, startupCursor_.end, true});
}

}  // namespace valscope
