/*
 * Answers the program's OS/2 calls from memory. Fields such as handles, keys, mode and the failure
 * switches are set beforehand and decide the answers, many calls leave a line of text in calls,
 * and drawing goes into the screen model. Redirected output gathers in the block collected_ and is
 * moved from there to output_, which Output and ClearOutput rely on. Two calls leave by an
 * exception instead of returning: DosExit, and a waiting KbdCharIn that has no key left.
 */
#include "platform/virtual/VirtualPlatform.h"

#include <algorithm>
#include <cstring>

#include "base/InputRun.h"
#include "platform/os2/KeyCodes.h"
#include "platform/screen/ConsoleWrite.h"

namespace valscope {

VirtualPlatform::VirtualPlatform() : screen(80, 25) {
  // The length is given because a plain C string would stop at the first NUL: 9 characters, the
  // NUL that ends the variable and the NUL that ends the list make 11. The command line offset
  // taken from the size then points just past that list.
  image.environment = std::string("PATH=/bin\0\0", 11);
  image.commandLineOffset = static_cast<std::uint16_t>(image.environment.size());
  image.dataAreaSize = ENTRY_DATA_AREA_SIZE;
  image.stackTop = ENTRY_STACK_TOP;
  image.stackLimit = ENTRY_STACK_LIMIT;
  mode.fbType = FBTYPE_NOT_MONO;
  mode.color = COLOURS_16;
  mode.col = 80;
  mode.row = 25;
  mode.hres = 640;
  mode.vres = 400;
  config.adapter = ADAPTER_VGA;
  config.display = DISPLAY_PS2_COLOUR;
}

// The bytes are copied out before the block is emptied, and they go behind the text already there,
// so output keeps the order in which it was written.
void CollectedOutput::MoveTo(std::string& text) {
  text.append(Bytes(), Collected(std::memory_order_relaxed));
  Empty();
}

// Bytes may still sit in the block, so they are moved over first. The reference is to the member
// itself: later output changes the text behind it.
const std::string& VirtualPlatform::Output() {
  collected_.MoveTo(output_);
  return output_;
}

// The block is drained before the text is cleared; otherwise its bytes would turn up in the next
// Output.
void VirtualPlatform::ClearOutput() {
  collected_.MoveTo(output_);
  output_.clear();
}

// Neither type is a device, so WriteHandle collects the bytes and does not draw them.
void VirtualPlatform::RedirectBoth() {
  handles[STDIN_HANDLE] = VirtualHandle{HANDTYPE_PIPE, 0, false};
  handles[STDOUT_HANDLE] = VirtualHandle{HANDTYPE_FILE, 0, false};
}

// Either attribute bit on a device makes WriteHandle draw on the screen model, provided hasScreen
// is set.
void VirtualPlatform::ConsoleBoth() {
  handles[STDIN_HANDLE] = VirtualHandle{HANDTYPE_DEVICE, DEVATTR_STDIN | DEVATTR_STDOUT, false};
  handles[STDOUT_HANDLE] = VirtualHandle{HANDTYPE_DEVICE, DEVATTR_STDIN | DEVATTR_STDOUT, false};
}

void VirtualPlatform::Type(const std::string& text) {
  for (unsigned char c : text) Key(c, 0);
}

void VirtualPlatform::Key(std::uint8_t chChar, std::uint8_t chScan) {
  KBDKEYINFO key;
  key.chChar = chChar;
  key.chScan = chScan;
  key.fbStatus = KEY_STATUS_FINAL;
  keys.push_back(key);
}

// Key builds the record at the back of keys, and it is then moved to the second queue.
// KbdFlushBuffer clears just the first queue, so a key queued here outlasts a flush and arrives at
// a later waiting read.
void VirtualPlatform::LaterKey(std::uint8_t chChar, std::uint8_t chScan) {
  Key(chChar, chScan);
  laterKeys.push_back(keys.back());
  keys.pop_back();
}

std::vector<std::string> VirtualPlatform::ScreenLines() const {
  std::vector<std::string> lines;
  for (std::uint16_t r = 0; r < screen.Rows(); ++r) {
    std::string text = screen.RowText(r);
    // For a row of blanks the search gives npos, and adding 1 wraps to 0, so the whole text is
    // erased. For "AB" followed by blanks it gives 1, and erasing starts at 2.
    text.erase(text.find_last_not_of(' ') + 1);
    lines.push_back(text);
  }
  return lines;
}

// The requested size is ignored; reallocFails alone decides the result.
std::uint16_t VirtualPlatform::DosReallocSeg(std::uint16_t) {
  calls.emplace_back("DosReallocSeg");
  return reallocFails ? ERROR_NOT_ENOUGH_MEMORY : NO_ERROR;
}

std::uint16_t VirtualPlatform::DosGetMachineMode(std::uint8_t& m) {
  m = MACHINE_MODE_PROTECTED;
  return NO_ERROR;
}

// An item other than the coprocessor is answered with 0 and success, not with an error.
std::uint16_t VirtualPlatform::DosDevConfig(std::uint8_t& value, std::uint16_t item) {
  value = item == DEVCONFIG_COPROCESSOR && coprocessor ? 1 : 0;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosSetVec(std::uint16_t vector, std::uint16_t) {
  calls.emplace_back("DosSetVec(" + std::to_string(vector) + ")");
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosError(std::uint16_t flag) {
  calls.emplace_back("DosError(" + std::to_string(flag) + ")");
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosQHandType(std::uint16_t handle, std::uint16_t& type,
                                            std::uint16_t& attr) {
  calls.emplace_back("DosQHandType(" + std::to_string(handle) + ")");
  // The range test must come first, because the handle is the index into handles.
  if (handle > STDOUT_HANDLE || handles[handle].queryFails) return ERROR_INVALID_HANDLE;
  type = handles[handle].type;
  attr = handles[handle].attr;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosOpen(const char* name, std::uint16_t& handle,
                                       std::uint16_t& action, std::uint16_t, std::uint16_t) {
  calls.emplace_back(std::string("DosOpen(") + name + ")");
  // On failure the handle and the action stay as the caller had them.
  if (keyboardDeviceMissing || std::strcmp(name, KEYBOARD_DEVICE_NAME) != 0)
    return ERROR_OPEN_FAILED;
  handle = kKeyboardHandle;
  action = OPEN_ACTION_EXISTED;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosDevIOCtl(void* data, std::uint16_t dataLength, const void*,
                                           std::uint16_t function, std::uint16_t category,
                                           std::uint16_t handle) {
  calls.emplace_back("DosDevIOCtl");
  // The buffer must have room for the two bytes of the keyboard type, which are copied below. The
  // bytes after them are zeroed: with a length of 6, bytes 2 to 5 are 0.
  if (keyboardQueryFails || handle != kKeyboardHandle || category != KBD_CATEGORY ||
      function != KBD_GET_TYPE || dataLength < 2)
    return ERROR_INVALID_FUNCTION;
  std::memset(data, 0, dataLength);
  std::memcpy(data, &keyboardType, 2);
  return NO_ERROR;
}

// A handle is not checked here, so closing succeeds for whatever number comes in; closedHandles
// keeps the order.
std::uint16_t VirtualPlatform::DosClose(std::uint16_t handle) {
  calls.emplace_back("DosClose(" + std::to_string(handle) + ")");
  closedHandles.push_back(handle);
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosSetSigHandler(std::uint16_t signal, std::uint16_t action) {
  calls.emplace_back("DosSetSigHandler(" + std::to_string(signal) + "," + std::to_string(action) +
                     ")");
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosSleep(std::uint32_t milliseconds) {
  calls.emplace_back("DosSleep(" + std::to_string(milliseconds) + ")");
  return NO_ERROR;
}

// The exception unwinds to whoever runs the program, so the code after the call is not reached, as
// with a real exit. Just the low byte of the code is kept: 0x102 becomes 2.
void VirtualPlatform::DosExit(std::uint16_t, std::uint16_t code) {
  calls.emplace_back("DosExit(" + std::to_string(code & 0xFF) + ")");
  throw ProcessExit{static_cast<std::uint16_t>(code & 0xFF)};
}

std::uint16_t VirtualPlatform::WriteHandle(std::uint16_t handle, const void* buffer,
                                           std::uint16_t length, std::uint16_t& written) {
  // Set before the handle is checked, so a refused write reports no bytes.
  written = 0;
  if (handle != STDOUT_HANDLE) return ERROR_INVALID_HANDLE;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  // All three must hold for drawing: a device, one of the console attribute bits, and a screen. A
  // device without a screen has its output collected like a file's.
  const bool console = handles[STDOUT_HANDLE].type == HANDTYPE_DEVICE &&
                       (handles[STDOUT_HANDLE].attr & (DEVATTR_STDIN | DEVATTR_STDOUT)) != 0 &&
                       hasScreen;
  if (console) {
    // The screen model is the whole drawing here.
    struct Drawing final : ConsoleDrawing {
      // A local struct has no access to the enclosing object's this, so the platform is passed in.
      explicit Drawing(VirtualPlatform& v) : vp(v) {}
      void WriteGlyph(std::uint8_t ch, std::uint16_t row, std::uint16_t column) override {
        vp.screen.WriteCharStrAtt(&ch, 1, row, column, ATTR_NORMAL);
      }
      void ScrollScreen() override {
        // The corners are inclusive, so on a screen of 80 by 25 the area ends at row 24 and column
        // 79.
        vp.screen.ScrollUp(0, 0, static_cast<std::uint16_t>(vp.screen.Rows() - 1),
                           static_cast<std::uint16_t>(vp.screen.Columns() - 1), 1,
                           Cell{' ', ATTR_NORMAL});
      }
      // Counts in beeps like DosBeep, but adds no line to calls.
      void Ring() override { ++vp.beeps; }
      void EraseRow(std::uint16_t row, std::uint16_t column) override {
        // The count covers the column itself up to the right edge: from column 30 of 80 it is 50
        // cells.
        vp.screen.WriteNCell(Cell{}, static_cast<std::uint16_t>(vp.screen.Columns() - column), row,
                             column);
      }
      VirtualPlatform& vp;
    } drawing(*this);
    WriteToConsole(screen, bytes, length, drawing);
  } else {
    // The first write and every one that the block has no room for come
    // here; the block is emptied, and the run collected when it fits.
    CollectStandardOutput(&collected_);
    collected_.Open();
    // Older bytes leave the block before the new run is placed, so a run too long for the block
    // can go straight to output_ and still follow them.
    collected_.MoveTo(output_);
    const auto* text = reinterpret_cast<const char*>(bytes);
    if (!collected_.TryAppend(text, length)) output_.append(text, length);
  }
  written = length;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::ReadHandle(std::uint16_t handle, void* buffer, std::uint16_t length,
                                          std::uint16_t& read) {
  read = 0;
  if (handle != STDIN_HANDLE) return ERROR_INVALID_HANDLE;
  // Input may be added between reads, but it must not become shorter than inputPos_: the
  // subtraction is unsigned and would wrap. At the end of the input it gives 0.
  const std::size_t available = std::min<std::size_t>(length, input.size() - inputPos_);
  const auto* next = reinterpret_cast<const std::uint8_t*>(input.data()) + inputPos_;
  // InputRunLength may end the read before the caller's length is used up. The position moves on
  // by what was delivered, so the next call continues with the rest.
  read = static_cast<std::uint16_t>(InputRunLength(next, available));
  std::memcpy(buffer, next, read);
  inputPos_ += read;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::DosBeep(std::uint16_t frequency, std::uint16_t milliseconds) {
  calls.emplace_back("DosBeep(" + std::to_string(frequency) + "," + std::to_string(milliseconds) +
                     ")");
  ++beeps;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::KbdSetStatus(const KBDINFO& info, std::uint16_t) {
  // Counts down one failure per call: with 2, two calls report the focus error and the third
  // succeeds.
  if (kbdStatusBusy > 0) {
    --kbdStatusBusy;
    calls.emplace_back("KbdSetStatus busy");
    return ERROR_KBD_FOCUS;
  }
  calls.emplace_back("KbdSetStatus(" + std::to_string(info.fsMask) + ")");
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::KbdCharIn(KBDKEYINFO& key, std::uint16_t wait, std::uint16_t) {
  calls.emplace_back("KbdCharIn(" + std::to_string(wait) + ")");
  if (!hasScreen) return ERROR_KBD_DETACHED;
  // One later key is released at a time, and only to a waiting read that finds keys empty. A poll
  // without waiting does not see it, so the program takes the keyboard for idle.
  if (keys.empty() && wait == KBD_WAIT && !laterKeys.empty()) {
    keys.push_back(laterKeys.front());
    laterKeys.pop_front();
  }
  if (keys.empty()) {
    // Nothing could supply a key during the wait, so the call throws where it would otherwise
    // block forever.
    if (wait == KBD_WAIT) throw KeysExhausted{};
    // A poll without a key still succeeds; the caller has to tell from the empty record that none
    // came.
    key = KBDKEYINFO{};
    return NO_ERROR;
  }
  key = keys.front();
  keys.pop_front();
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::KbdFlushBuffer(std::uint16_t) {
  calls.emplace_back("KbdFlushBuffer");
  keys.clear();
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioGetMode(VIOMODEINFO& m, std::uint16_t) {
  if (!hasScreen) return ERROR_VIO_DETACHED;
  // The constructor makes the screen 80 by 25, and mode can be changed after that. The first query
  // brings the screen to the mode's size, so setting mode.row to 50 beforehand gives 50 rows.
  // Later size changes go through VioSetMode, which resizes the screen itself.
  if (!modeRead_) {
    modeRead_ = true;
    if (screen.Columns() != mode.col || screen.Rows() != mode.row)
      screen.Resize(mode.col, mode.row);
  }
  m = mode;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioSetMode(const VIOMODEINFO& m, std::uint16_t) {
  calls.emplace_back("VioSetMode(" + std::to_string(m.col) + "x" + std::to_string(m.row) + ")");
  // Four fields are taken over; hres and vres keep their former values whatever the caller passes.
  mode.fbType = m.fbType;
  mode.color = m.color;
  mode.col = m.col;
  mode.row = m.row;
  screen.Resize(m.col, m.row);
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioGetConfig(std::uint16_t, VIOCONFIGINFO& c, std::uint16_t) {
  c = config;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioGetCurPos(std::uint16_t& row, std::uint16_t& column,
                                            std::uint16_t) {
  // The first query puts the cursor at the start position, so startRow and startColumn can be set
  // until then. It also replaces a position set before it; later queries report where the screen
  // has the cursor.
  if (!cursorRead_) {
    cursorRead_ = true;
    screen.SetCursorPosition(startRow, startColumn);
  }
  row = screen.CursorRow();
  column = screen.CursorColumn();
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioSetCurPos(std::uint16_t row, std::uint16_t column,
                                            std::uint16_t) {
  if (screen.SetCursorPosition(row, column)) return NO_ERROR;
  // The row is tested first, so a position with both values out of range reports the row error.
  return row >= screen.Rows() ? ERROR_VIO_ROW : ERROR_VIO_COL;
}

std::uint16_t VirtualPlatform::VioGetCurType(VIOCURSORINFO& cursor, std::uint16_t) {
  // Reports the starting shape each time, even after VioSetCurType has given the screen another
  // one.
  cursor = startCursor;
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioSetCurType(const VIOCURSORINFO& cursor, std::uint16_t) {
  calls.emplace_back("VioSetCurType(" + std::to_string(cursor.yStart) + "," +
                     std::to_string(cursor.cEnd) +
                     (cursor.attr == CURSOR_HIDDEN ? ",hidden)" : ")"));
  // The hidden attribute becomes the shape's visible flag, and the start and end lines are kept
  // even for a hidden cursor.
  screen.SetCursorShape(CursorShape{cursor.yStart, cursor.cEnd, cursor.attr != CURSOR_HIDDEN});
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioWrtCharStrAtt(const std::uint8_t* text, std::uint16_t length,
                                                std::uint16_t row, std::uint16_t column,
                                                std::uint8_t attr, std::uint16_t) {
  calls.emplace_back("VioWrtCharStrAtt(" + std::to_string(length) + ")");
  screen.WriteCharStrAtt(text, length, row, column, attr);
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioWrtNCell(const std::uint8_t cell[2], std::uint16_t count,
                                           std::uint16_t row, std::uint16_t column, std::uint16_t) {
  // The pair is the character followed by its attribute. Unlike VioWrtCharStrAtt, this call is not
  // recorded in calls.
  screen.WriteNCell(Cell{cell[0], cell[1]}, count, row, column);
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioScrollUp(std::uint16_t top, std::uint16_t left,
                                           std::uint16_t bottom, std::uint16_t right,
                                           std::uint16_t lines, const std::uint8_t cell[2],
                                           std::uint16_t) {
  // The record names the rows and the line count but not the left and right columns, though the
  // scroll uses them.
  calls.emplace_back("VioScrollUp(" + std::to_string(top) + "," + std::to_string(bottom) + "," +
                     std::to_string(lines) + ")");
  screen.ScrollUp(top, left, bottom, right, lines, Cell{cell[0], cell[1]});
  return NO_ERROR;
}

// A pop-up is recorded and nothing more: the screen model keeps its contents, so VioEndPopUp has
// nothing to restore.
std::uint16_t VirtualPlatform::VioPopUp(std::uint16_t&, std::uint16_t) {
  calls.emplace_back("VioPopUp");
  return NO_ERROR;
}

std::uint16_t VirtualPlatform::VioEndPopUp(std::uint16_t) {
  calls.emplace_back("VioEndPopUp");
  return NO_ERROR;
}

}  // namespace valscope
