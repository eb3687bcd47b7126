#include "runtime/frame/ErrorReport.h"

#include "runtime/Runtime.h"
#include "runtime/Types.h"
#include "runtime/frame/MessageTable.h"
#include "runtime/frame/Termination.h"

namespace valscope {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void ErrorReport::RaiseRuntimeError(std::uint16_t code) {
  if (trapArmed_) throw TrappedError{code};
  FrameState& frame = rt_.frame;
  frame.currentError = code;
  frame.errorHooks.Walk(rt_);
  frame.fpu.Reset();
  OpenPopUpWhenDetached();
  WriteReportNewLine();
  WriteReportText(ErrorText(code));
  if (code < 0x9800) WriteLocation(code);
  WriteReportNewLine();
  frame.endHooks.Walk(rt_);
  RunExit(rt_, 0);
}

void ErrorReport::ReportBreak() {
  OpenPopUpWhenDetached();
  rt_.os.KbdFlushBuffer(0);
  rt_.frame.currentError = MSG_BREAK;
  WriteReportText(*MessageText(MSG_BREAK));
  rt_.frame.endHooks.Walk(rt_);
  RunExit(rt_, 0);
}

void ErrorReport::OpenPopUpWhenDetached() {
  if (!rt_.frame.detached) return;
  std::uint16_t options = 0;
  rt_.os.VioPopUp(options, 0);
}

// " in module VALSCOPE at address SSSS:OOOO"; internal codes from 0x9400 on
// leave out the " in ".
void ErrorReport::WriteLocation(std::uint16_t code) {
  const ModuleHeader& module = rt_.Module();
  if (code < 0x9400) WriteReportText(*MessageText(MSG_IN));
  WriteReportText(*MessageText(MSG_MODULE));
  WriteReportText(std::string_view(module.name, sizeof module.name));
  WriteReportText(*MessageText(MSG_AT_ADDRESS));
  auto hex4 = [this](std::uint16_t value) {
    for (int shift = 12; shift >= 0; shift -= 4) WriteReportChar(kHexDigits[(value >> shift) & 15]);
  };
  hex4(rt_.frame.location.segment);
  WriteReportChar(':');
  hex4(rt_.frame.location.offset);
}

void ErrorReport::WriteReportChar(std::uint8_t c) {
  std::uint16_t written = 0;
  rt_.os.DosWrite(1, &c, 1, written);
}

void ErrorReport::WriteReportText(std::string_view text) {
  for (char c : text) WriteReportChar(static_cast<std::uint8_t>(c));
}

void ErrorReport::WriteReportNewLine() {
  WriteReportChar(13);
  WriteReportChar(10);
  rt_.console.NextRow();
}

}  // namespace valscope
