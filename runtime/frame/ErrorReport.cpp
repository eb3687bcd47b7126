#include "runtime/frame/ErrorReport.h"

#include <cstdlib>

#include "runtime/Types.h"
#include "runtime/frame/MessageTable.h"

namespace valscope {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void ErrorReport::RaiseRuntimeError(std::uint16_t code) {
  // Thrown before any state changes, so a trapped code leaves currentError, the hooks and the
  // console row untouched.
  if (trap_.Armed()) throw TrappedError{code};
  // Set before EndRun, because the console's termination hook waits for a key when this is
  // non-zero.
  frame_.currentError = code;
  ending_.WalkErrorHooks();
  frame_.fpu.Reset();
  OpenPopUpWhenDetached();
  WriteReportNewLine();
  WriteReportText(ErrorText(code));
  if (code < ERR_FIRST_WITHOUT_LOCATION) WriteLocation(code);
  WriteReportNewLine();
  ending_.EndRun();
  std::abort();  // EndRun does not return, whatever implements it
}

void ErrorReport::ReportBreak() {
  OpenPopUpWhenDetached();
  os_.KbdFlushBuffer(KBD_HANDLE);
  frame_.currentError = MSG_BREAK;
  WriteReportText(*MessageText(MSG_BREAK));
  ending_.EndRun();
  std::abort();  // EndRun does not return, whatever implements it
}

void ErrorReport::OpenPopUpWhenDetached() {
  if (!frame_.facts.detached) return;
  std::uint16_t options = VIO_POPUP_NO_WAIT_OPAQUE;
  os_.VioPopUp(options, VIO_HANDLE);
}

// " in module VALSCOPE at address SSSS:OOOO"; internal codes from 0x9400 on
// leave out the " in ".
void ErrorReport::WriteLocation(std::uint16_t code) {
  if (code < ERR_FIRST_WITHOUT_MODULE) WriteReportText(*MessageText(MSG_IN));
  WriteReportText(*MessageText(MSG_MODULE));
  // The length is passed because the eight-byte name need not end in a NUL.
  WriteReportText(std::string_view(module_.name, sizeof module_.name));
  WriteReportText(*MessageText(MSG_AT_ADDRESS));
  auto hex4 = [this](std::uint16_t value) {
    // Highest digit first: 0x1A2F goes out as 1, A, 2, F.
    for (int shift = 12; shift >= 0; shift -= 4) WriteReportChar(kHexDigits[(value >> shift) & 15]);
  };
  hex4(frame_.location.segment);
  WriteReportChar(':');
  hex4(frame_.location.offset);
}

void ErrorReport::WriteReportChar(std::uint8_t c) {
  std::uint16_t written = 0;
  os_.DosWrite(STDOUT_HANDLE, &c, 1, written);
}

void ErrorReport::WriteReportText(std::string_view text) {
  for (char c : text) WriteReportChar(static_cast<std::uint8_t>(c));
}

void ErrorReport::WriteReportNewLine() {
  WriteReportChar('\r');
  WriteReportChar('\n');
  console_.ReportLineEnded();
}

}  // namespace valscope
