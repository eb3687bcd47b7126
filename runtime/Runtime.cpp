#include "runtime/Runtime.h"

#include "runtime/Termination.h"

namespace valscope {

Runtime::Runtime(Os2Services& services, const ModuleHeader* const* moduleList)
    : os(services),
      modules(moduleList),
      data(DATA_AREA_SIZE, 0),
      errors(frame, trap, *moduleList[0], services, *this, *this),
      strings(data.data(), errors),
      temps(strings, errors),
      scanner(errors, temps),
      screen(console, services),
      console(services, frame.facts, errors, screen),
      print(console, temps),
      editor(console, services, frame.facts, errors, errors),
      input(console, editor, scanner, trap, temps, print) {}

void Runtime::WalkErrorHooks() {
  errorHooks.Walk(*this);
}

void Runtime::EndRun() {
  endHooks.Walk(*this);
  RunExit(*this, 0);
}

void Runtime::ReportLineEnded() {
  console.NextRow();
}

}  // namespace valscope
