#include "runtime/output/ScreenMode.h"

#include "runtime/Runtime.h"

namespace valscope {
namespace {

constexpr std::uint8_t kLabelCount = 12;
constexpr std::uint8_t kKeyLabelWidth = 6;

}  // namespace

void ScreenMode::SetNormalCursor(std::uint16_t verticalResolution) {
  ConsoleState& st = rt_.console.state;
  std::uint8_t line = 7;
  if (verticalResolution == 350) line = 12;
  if (verticalResolution == 400) line = 14;
  st.normalCursor = {line, line};
  st.insertCursor.end = line;
}

void ScreenMode::SelectDescriptor(std::uint8_t colourFlag, std::uint16_t columns,
                                  std::uint16_t rows) {
  ConsoleState& st = rt_.console.state;
  TextModeDescriptor d;
  if (st.displayType == 0) {
    d = TextModeDescriptor{7, 0, 0, 80, 25, 7, true};
  } else {
    const bool narrow = columns == 40;
    d = TextModeDescriptor{static_cast<std::uint8_t>((narrow ? 0 : 2) + colourFlag),
                           static_cast<std::uint8_t>(colourFlag ? 1 : 5),
                           4,
                           static_cast<std::uint8_t>(narrow ? 40 : 80),
                           25,
                           7,
                           false};
  }
  if (columns == d.columns) {
    const bool colourDisplay = st.displayType == 1;
    const bool rowsAccepted =
        rows == 25 ||
        (!colourDisplay && rows == 43 && (st.adapterType == 2 || st.adapterType == 3)) ||
        (!colourDisplay && rows == 50 && st.adapterType == 3);
    if (rowsAccepted) d.rows = static_cast<std::uint8_t>(rows);
  }
  st.descriptor = d;
  st.textAttr = 7;
  st.fillAttr = d.attribute;
  st.reverseAttr = 0x70;
  st.width = d.columns;
  st.height = d.rows;
  st.viewTop = 1;
  st.viewBottom = static_cast<std::uint8_t>(st.height - 1);
}

void ScreenMode::PrepareConsole() {
  ConsoleState& st = rt_.console.state;
  Os2Services& os = rt_.os;
  st.Clear(ScreenReady);

  VIOMODEINFO mode;
  os.VioGetMode(mode, 0);
  // The adapter mode number, the screen mode (0 text) and the colour flag.
  int m;
  if (mode.fbType == 0 && mode.color == 0)
    m = 7;
  else if (mode.color == 1)
    m = 6;
  else if (mode.color == 2)
    m = (mode.fbType & 0x04) ? 5 : 4;
  else
    m = (mode.col == 80 ? 3 : 1) - ((mode.fbType & 0x04) ? 1 : 0);
  int screenMode = (m == 4 || m == 5) ? 1 : (m == 6 ? 2 : 0);
  std::uint8_t colourFlag = screenMode <= 1 ? static_cast<std::uint8_t>(m & 1) : 0;

  VIOCONFIGINFO config;
  os.VioGetConfig(0, config, 0);
  std::uint16_t adapter = config.adapter > 3 ? 1 : config.adapter;
  std::uint16_t display = config.display > 4 ? 1 : config.display;
  const bool colourMode = m != 7;
  if ((adapter == 2 && (display == 0 || display == 3 || display == 4) && colourMode) ||
      (adapter == 0 && colourMode)) {
    adapter = 1;
    display = 1;
  } else if (adapter == 2 && (display == 1 || display == 2) && !colourMode) {
    adapter = 0;
    display = 0;
  } else if (adapter == 1 && !colourMode) {
    adapter = 2;
    display = 0;
  }
  st.adapterType = static_cast<std::uint8_t>(adapter);
  st.displayType = static_cast<std::uint8_t>(display);

  // The device always works in text; a graphics mode is replaced.
  if (screenMode == 1) colourFlag ^= 1;
  SelectDescriptor(colourFlag, mode.col, mode.row);

  st.resetPending = screenMode != 0 || mode.col != st.width || mode.row != st.height;
  st.savedMode = SavedMode{0, colourFlag, st.width, st.height};
  st.currentMode = st.savedMode;
  if (st.height == 25) SetNormalCursor(mode.vres);

  std::uint16_t row = 0, column = 0;
  os.VioGetCurPos(row, column, 0);
  VIOCURSORINFO cursor;
  os.VioGetCurType(cursor, 0);
  st.startupCursor = cursor.yStart > cursor.cEnd
                         ? st.normalCursor
                         : CursorLines{static_cast<std::uint8_t>(cursor.yStart),
                                       static_cast<std::uint8_t>(cursor.cEnd)};
  st.shapeSet.reset();

  if (st.resetPending) {
    st.row = 1;
    st.column = 1;
  } else {
    st.row = static_cast<std::uint8_t>(row + 1);
    st.column = static_cast<std::uint8_t>(column + 1);
  }
  if (st.row == st.height) {
    --st.row;
    st.Set(StartedOnLastRow);
  }
}

void ScreenMode::ResetScreenMode() {
  ConsoleState& st = rt_.console.state;
  Os2Services& os = rt_.os;
  VIOMODEINFO mode;
  mode.cb = 8;
  mode.fbType = st.descriptor.mono ? 0 : st.descriptor.fbType;
  mode.color = st.descriptor.mono ? 0 : st.descriptor.colours;
  mode.col = st.descriptor.columns;
  mode.row = st.descriptor.rows;
  os.VioSetMode(mode, 0);
  // The new mode's vertical resolution decides the cursor's lines.
  VIOMODEINFO set;
  os.VioGetMode(set, 0);
  if (st.height == 25)
    SetNormalCursor(set.vres);
  else
    SetNormalCursor(0);
  st.shapeSet.reset();
  rt_.console.HideCursor();
  const std::uint8_t fill[2] = {' ', st.fillAttr};
  os.VioScrollUp(0, 0, 65535, 65535, 65535, fill, 0);
  rt_.console.PlaceCursor(1, 1);
}

void ScreenMode::ToggleKeyLine() {
  rt_.console.state.keyLineOn = !rt_.console.state.keyLineOn;
  RedrawKeyLine();
}

void ScreenMode::RedrawKeyLine() {
  ConsoleDevice& console = rt_.console;
  ConsoleState& st = console.state;
  st.Set(KeyLineBusy);
  const std::uint8_t row = st.row, column = st.column;
  st.row = st.height;
  st.column = 1;
  if (!st.keyLineOn) {
    console.EnsureScreen();
    const std::uint8_t blank[2] = {' ', st.fillAttr};
    rt_.os.VioWrtNCell(blank, st.width, st.height - 1, 0, 0);
  } else {
    console.HideCursor();
    // All soft-key labels are empty in this program: numbers and blanks.
    const std::uint8_t shown = static_cast<std::uint8_t>(st.width / 8);
    std::uint8_t key = 1;
    for (std::uint8_t i = 0; i < shown; ++i) {
      if (key >= 10) console.WriteChar(static_cast<std::uint8_t>('0' + key / 10));
      console.WriteChar(static_cast<std::uint8_t>('0' + key % 10));
      const std::uint8_t fieldWidth = key >= 10 ? kKeyLabelWidth - 1 : kKeyLabelWidth;
      for (std::uint8_t k = 0; k < fieldWidth; ++k) console.WriteChar(' ');
      console.WriteChar(' ');
      key = key == kLabelCount ? 1 : static_cast<std::uint8_t>(key + 1);
    }
  }
  console.PlaceCursor(row, column);
  st.Clear(KeyLineBusy);
}

void ScreenMode::RestoreConsole() {
  ConsoleState& st = rt_.console.state;
  SelectDescriptor(st.savedMode.colourFlag, st.savedMode.width, st.savedMode.height);
  if (!(st.savedMode == st.currentMode)) {
    // No statement of this program changes the mode; kept for completeness.
    ResetScreenMode();
    st.row = st.viewTop;
    st.column = 1;
    RedrawKeyLine();
    st.currentMode = st.savedMode;
  }
  rt_.console.HideCursor();
  std::uint16_t row = 0, column = 0;
  rt_.os.VioGetCurPos(row, column, 0);
  st.row = static_cast<std::uint8_t>(row + 1);
  st.column = static_cast<std::uint8_t>(column + 1);
  st.keyLineOn = false;
  RedrawKeyLine();
  rt_.console.SetCursor({st.startupCursor.start, st.startupCursor.end, true});
}

}  // namespace valscope
