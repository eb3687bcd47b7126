/*
 * Builds the units around one data area and gives the error report a way back to the frame's hook
 * lists and the exit.
 */
#include "runtime/Runtime.h"

#include "runtime/frame/Termination.h"

namespace valscope {

// The strings unit keeps the address of data's bytes, so data must not be resized afterwards.
Runtime::Runtime(Os2Services& services, const ModuleHeader* const* moduleList)
    : os(services),
      modules(moduleList),
      data(DATA_AREA_SIZE, 0),
      errors(frame, trap, *moduleList[0], services, console, *this),
      strings(data.data(), errors),
      temps(strings, errors),
      scanner(errors, temps),
      screen(console, services),
      console(services, frame.facts, errors, screen),
      print(console, temps),
      editor(console, services, frame.facts, errors, errors),
      input(console, editor, scanner, trap, temps, print) {}

void Runtime::WalkErrorHooks() {
  frame.errorHooks.Walk(*this);
}

// The hooks go first, since RunExit does not return.
void Runtime::EndRun() {
  frame.endHooks.Walk(*this);
  RunExit(*this, 0);
}

}  // namespace valscope
