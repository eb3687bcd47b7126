#include "runtime/output/ScreenMode.h"

namespace valscope {
namespace {

constexpr std::uint8_t kLabelCount = 12;
constexpr std::uint8_t kKeyLabelWidth = 6;

// Adapter mode numbers: the monochrome text mode, and the 40 and 80 column
// text modes without colour (one more with colour).
constexpr std::uint8_t kAdapterModeMono = 7;
constexpr std::uint8_t kAdapterModeText40 = 0;
constexpr std::uint8_t kAdapterModeText80 = 2;
// The graphics modes: 4 colours, with and without colour burst, and 2 colours.
constexpr std::uint8_t kAdapterModeGraphics4Colours = 4;
constexpr std::uint8_t kAdapterModeGraphics4ColoursNoBurst = 5;
constexpr std::uint8_t kAdapterModeGraphics2Colours = 6;

// The screen mode of an adapter mode: text, 4-colour or 2-colour graphics.
constexpr int kScreenModeText = 0;
constexpr int kScreenModeGraphics4Colours = 1;
constexpr int kScreenModeGraphics2Colours = 2;

// Vertical resolutions of a 25-row mode that have a cursor of their own.
constexpr std::uint16_t kResolution350 = 350;
constexpr std::uint16_t kResolution400 = 400;

}  // namespace

void ScreenMode::SetNormalCursor(std::uint16_t verticalResolution) {
  std::uint8_t line = 7;
  if (verticalResolution == kResolution350) line = 12;
  if (verticalResolution == kResolution400) line = 14;
  console_.SetCursorLines({line, line});
}

void ScreenMode::SelectDescriptor(std::uint8_t colourFlag, std::uint16_t columns,
                                  std::uint16_t rows) {
  TextModeDescriptor d;
  if (display_ == DISPLAY_MONOCHROME) {
    d = TextModeDescriptor{kAdapterModeMono, 0, COLOURS_NONE, 80, 25, ATTR_NORMAL, true};
  } else {
    const bool narrow = columns == 40;
    d = TextModeDescriptor{
        static_cast<std::uint8_t>((narrow ? kAdapterModeText40 : kAdapterModeText80) + colourFlag),
        static_cast<std::uint8_t>(colourFlag ? FBTYPE_NOT_MONO
                                             : FBTYPE_NOT_MONO | FBTYPE_NO_COLOUR_BURST),
        COLOURS_16,
        static_cast<std::uint8_t>(narrow ? 40 : 80),
        25,
        ATTR_NORMAL,
        false};
  }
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
  // The adapter mode number, the screen mode (0 text) and the colour flag.
  const int noBurst = (mode.fbType & FBTYPE_NO_COLOUR_BURST) ? 1 : 0;
  int m;
  if (mode.fbType == 0 && mode.color == COLOURS_NONE)
    m = kAdapterModeMono;
  else if (mode.color == COLOURS_2)
    m = kAdapterModeGraphics2Colours;
  else if (mode.color == COLOURS_4)
    m = noBurst ? kAdapterModeGraphics4ColoursNoBurst : kAdapterModeGraphics4Colours;
  else
    m = (mode.col == 80 ? kAdapterModeText80 : kAdapterModeText40) + 1 - noBurst;
  int screenMode = kScreenModeText;
  if (m == kAdapterModeGraphics4Colours || m == kAdapterModeGraphics4ColoursNoBurst)
    screenMode = kScreenModeGraphics4Colours;
  else if (m == kAdapterModeGraphics2Colours)
    screenMode = kScreenModeGraphics2Colours;
  std::uint8_t colourFlag =
      screenMode <= kScreenModeGraphics4Colours ? static_cast<std::uint8_t>(m & 1) : 0;

  VIOCONFIGINFO config;
  os_.VioGetConfig(0, config, VIO_HANDLE);
  // Types beyond the known ones count as a colour graphics adapter and a
  // colour display.
  std::uint16_t adapter = config.adapter;
  std::uint16_t display = config.display;
  if (adapter > ADAPTER_VGA) adapter = ADAPTER_CGA;
  if (display > DISPLAY_PS2_COLOUR) display = DISPLAY_COLOUR;
  const bool colourMode = m != kAdapterModeMono;
  const bool monoOrPs2Display = display == DISPLAY_MONOCHROME ||
                                display == DISPLAY_PS2_MONOCHROME || display == DISPLAY_PS2_COLOUR;
  const bool colourDisplay = display == DISPLAY_COLOUR || display == DISPLAY_ENHANCED_COLOUR;
  if ((adapter == ADAPTER_EGA && monoOrPs2Display && colourMode) ||
      (adapter == ADAPTER_MONOCHROME && colourMode)) {
    adapter = ADAPTER_CGA;
    display = DISPLAY_COLOUR;
  } else if (adapter == ADAPTER_EGA && colourDisplay && !colourMode) {
    adapter = ADAPTER_MONOCHROME;
    display = DISPLAY_MONOCHROME;
  } else if (adapter == ADAPTER_CGA && !colourMode) {
    adapter = ADAPTER_EGA;
    display = DISPLAY_MONOCHROME;
  }
  adapter_ = adapter;
  display_ = display;

  // The device always works in text; a graphics mode is replaced.
  if (screenMode == kScreenModeGraphics4Colours) colourFlag ^= 1;
  SelectDescriptor(colourFlag, mode.col, mode.row);
  const ConsoleState& st = console_.State();

  const bool resetPending =
      screenMode != kScreenModeText || mode.col != st.width || mode.row != st.height;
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

  ConsolePosition start{1, 1};
  if (!resetPending)
    start = {static_cast<std::uint8_t>(row + 1), static_cast<std::uint8_t>(column + 1)};
  if (start.row == st.height) {
    --start.row;
    console_.MarkStartedOnLastRow();
  }
  console_.SetPosition(start);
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
      const std::uint8_t fieldWidth = key >= 10 ? kKeyLabelWidth - 1 : kKeyLabelWidth;
      for (std::uint8_t k = 0; k < fieldWidth; ++k) console_.WriteChar(' ');
      console_.WriteChar(' ');
      key = key == kLabelCount ? 1 : static_cast<std::uint8_t>(key + 1);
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
  keyLineOn_ = false;
  RedrawKeyLine();
  console_.SetCursor({startupCursor_.start, startupCursor_.end, true});
}

}  // namespace valscope
