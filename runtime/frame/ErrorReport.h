// Run-time error reports and the user break: every failure of a run-time
// operation ends here, in one report line and the end of the run, unless the
// input statement has armed its error trap.
#pragma once

#include <cstdint>
#include <string_view>

namespace valscope {

class Runtime;

// What a raised code turns into while the input statement's trap is armed;
// only the input statement catches it, around its one field conversion.
struct TrappedError {
  std::uint16_t code;
};

class ErrorReport {
 public:
  explicit ErrorReport(Runtime& rt) : rt_(rt) {}

  [[noreturn]] void RaiseRuntimeError(std::uint16_t code);
  [[noreturn]] void ReportBreak();

  // The input statement's error trap, armed while one field is converted.
  void ArmTrap() { trapArmed_ = true; }
  void DisarmTrap() { trapArmed_ = false; }
  bool TrapArmed() const { return trapArmed_; }

  // Report text goes to standard output with the system's write call, one
  // byte per call, whatever the console device does.
  void WriteReportChar(std::uint8_t c);
  void WriteReportText(std::string_view text);
  void WriteReportNewLine();

 private:
  void WriteLocation(std::uint16_t code);
  void OpenPopUpWhenDetached();

  Runtime& rt_;
  bool trapArmed_ = false;
};

}  // namespace valscope
