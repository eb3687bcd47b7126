// Runs the program, or a started run time, on the virtual platform.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "converter/ConverterLoop.h"
#include "platform/virtual/VirtualPlatform.h"
#include "runtime/Runtime.h"
#include "runtime/RuntimeCalls.h"

namespace valscope::test {

struct Outcome {
  std::uint16_t exitCode = 0xFFFF;  // 0xFFFF: the run did not end
  std::string output;
};

// The whole program from start-up to exit.
inline Outcome RunProgram(VirtualPlatform& vp,
                          const ModuleHeader* const* modules = kProgramModules) {
  Runtime rt(vp, modules);
  try {
    rt.startup.RuntimeStart();
  } catch (const ProcessExit& exit) {
    return Outcome{exit.code, vp.Output()};
  }
}

struct EnteredConverter {};

[[noreturn]] inline void StopAtEntry(RuntimeCalls&) {
  throw EnteredConverter{};
}

inline ModuleHeader TestModule(void (*code)(RuntimeCalls&) = &StopAtEntry) {
  ModuleHeader header = kConverterModule;
  header.code = code;
  return header;
}

// A run time that has gone through start-up and stands where the converter
// would begin, so that a test can drive its units directly.
class StartedRuntime {
 public:
  explicit StartedRuntime(VirtualPlatform& vp)
      : module_(TestModule()), modules_{&module_, nullptr}, rt_(vp, modules_) {
    try {
      rt_.startup.RuntimeStart();
    } catch (const EnteredConverter&) {
    }
  }
  Runtime& rt() { return rt_; }
  Runtime* operator->() { return &rt_; }

 private:
  ModuleHeader module_;
  const ModuleHeader* modules_[2];
  Runtime rt_;
};

// The exit code when the action ends the run, 0xFFFF otherwise.
inline std::uint16_t ExitCodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
  return 0xFFFF;
}

// Writes characters until the stdout column is the given one, then forgets
// what they wrote.
inline void MoveStdoutColumnTo(Runtime& rt, VirtualPlatform& vp, std::uint8_t column) {
  while (rt.console.State().stdoutColumn != column) rt.console.WriteChar('x');
  vp.ClearOutput();
}

}  // namespace valscope::test
