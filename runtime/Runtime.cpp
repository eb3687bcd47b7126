/*
 * Builds the units of one process and answers the frame's callbacks by walking the hook lists and
 * entering the converter.
 */
#include "runtime/Runtime.h"

#include "runtime/Initializers.h"
#include "runtime/RuntimeCalls.h"

namespace valscope {

// moduleList must hold a first module, since it is dereferenced here.
Runtime::Runtime(Os2Services& services, const ModuleHeader* const* moduleList)
    : os(services),
      modules(moduleList),
      data(DATA_AREA_SIZE, 0),
      errors(frame, trap, *moduleList[0], services, *this, termination),
      termination(services, frame, errors, *this),
      startup(services, frame, *moduleList[0], data, errors, *this, termination),
      strings(data.data(), errors),
      temps(strings, errors),
      scanner(errors, temps),
      screen(console, services),
      console(services, frame.facts, errors, screen),
      print(console, temps),
      editor(console, services, frame.facts, errors, errors),
      input(console, editor, scanner, trap, temps, print) {}

void Runtime::RunInitializers() {
  valscope::RunInitializers(*this);
}

// List A goes first: its slot 2 sets the string space bounds that slot 1 of list B hands to the
// string space.
void Runtime::WalkStartHooks() {
  startHooksA.Walk(*this);
  startHooksB.Walk(*this);
}

void Runtime::WalkEndHooks() {
  endHooks.Walk(*this);
}

void Runtime::WalkTerminateHooks() {
  terminateHooks.Walk(*this);
}

void Runtime::WalkErrorHooks() {
  errorHooks.Walk(*this);
}

void Runtime::EnterConverter() {
  temps.SetLevel(0);
  // calls lasts only until the converter's code returns.
  RuntimeCalls calls(*this);
  Module().code(calls);
}

void Runtime::ReportLineEnded() {
  console.NextRow();
}

}  // namespace valscope
