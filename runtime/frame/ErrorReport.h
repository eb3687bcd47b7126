// Run-time error reports and the user break: every failure of a run-time
// operation ends here, in one report line and the end of the run, unless the
// input statement has armed its error trap.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os2/Os2Services.h"
#include "runtime/ErrorSink.h"
#include "runtime/frame/FrameState.h"
#include "runtime/frame/ModuleHeader.h"

namespace valscope {

// What a raised code turns into while the input statement's trap is armed;
// only the input statement catches it, around its one field conversion.
struct TrappedError {
  std::uint16_t code;
};

// The input statement's error trap: armed by the statement while it converts
// one field, consulted by every raise.
class InputErrorTrap {
 public:
  void Arm() { armed_ = true; }
  void Disarm() { armed_ = false; }
  bool Armed() const { return armed_; }

 private:
  bool armed_ = false;
};

// What a report needs from the frame around it: the error hooks and the end
// of the run, which the termination carries out.
class ReportEnding {
 public:
  // ErrorHooks: in this program the release of the temporary strings.
  virtual void WalkErrorHooks() = 0;
  // EndHooks, then the exit routine with exit value 0.
  [[noreturn]] virtual void EndRun() = 0;

 protected:
  ~ReportEnding() = default;
};

// What a report tells the console device: the report writes to standard
// output past the device, whose position follows the report's line ends all
// the same.
class ReportConsole {
 public:
  virtual void ReportLineEnded() = 0;

 protected:
  ~ReportConsole() = default;
};

class ErrorReport final : public ErrorSink, public BreakReport {
 public:
  // module: the converter, whose name the location text gives. console: the
  // device whose position a report's line end moves.
  ErrorReport(FrameState& frame, const InputErrorTrap& trap, const ModuleHeader& module,
              Os2Services& os, ReportConsole& console, ReportEnding& ending)
      : frame_(frame), trap_(trap), module_(module), os_(os), console_(console), ending_(ending) {}

  [[noreturn]] void Raise(std::uint16_t code) override { RaiseRuntimeError(code); }
  [[noreturn]] void RaiseRuntimeError(std::uint16_t code);
  [[noreturn]] void ReportBreak() override;

  // Report text goes to standard output with the system's write call, one
  // byte per call, whatever the console device does.
  void WriteReportChar(std::uint8_t c);
  void WriteReportText(std::string_view text);
  void WriteReportNewLine();

 private:
  void WriteLocation(std::uint16_t code);
  void OpenPopUpWhenDetached();

  FrameState& frame_;
  const InputErrorTrap& trap_;
  const ModuleHeader& module_;
  Os2Services& os_;
  ReportConsole& console_;
  ReportEnding& ending_;
};

}  // namespace valscope
