// The run time of one process: its one-instance records and the units that
// work on them, owned by one object, so that a whole program can run start to
// exit on any platform implementation. Each unit is given only the
// collaborators it uses; this is the one place that builds and wires them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os2/Os2Services.h"
#include "runtime/HookList.h"
#include "runtime/arith/StringSpace.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/frame/ErrorReport.h"
#include "runtime/frame/FrameHooks.h"
#include "runtime/frame/FrameState.h"
#include "runtime/frame/ModuleHeader.h"
#include "runtime/frame/Startup.h"
#include "runtime/frame/Termination.h"
#include "runtime/input/FieldScanner.h"
#include "runtime/input/InputStatement.h"
#include "runtime/input/LineEditor.h"
#include "runtime/output/ConsoleDevice.h"
#include "runtime/output/PrintStatement.h"
#include "runtime/output/ScreenMode.h"

namespace valscope {

class Runtime final : private FrameHooks, private ReportConsole {
 public:
  // moduleList: the program's module records, ended by a null entry.
  Runtime(Os2Services& services, const ModuleHeader* const* moduleList);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The first module: the converter.
  const ModuleHeader& Module() const { return *modules[0]; }

  // The units in the order they are built. A unit may be given one that is
  // built after it, as long as it does not use it while it is built; the
  // screen mode comes before the console device so that the device can be
  // given it as its ConsoleScreenMode.
  Os2Services& os;
  const ModuleHeader* const* modules;
  std::vector<std::uint8_t> data;  // the 64 KB data area
  FrameState frame;
  // The frame's hook lists: the steps that the units' initialisers put in
  // them, walked at the frame's fixed points.
  HookList startHooksA{START_HOOKS_A_SLOTS};
  HookList startHooksB{START_HOOKS_B_SLOTS};
  HookList endHooks{END_HOOKS_SLOTS};
  HookList terminateHooks{TERMINATE_HOOKS_SLOTS};
  HookList errorHooks{ERROR_HOOKS_SLOTS};
  InputErrorTrap trap;
  ErrorReport errors;
  Termination termination;
  Startup startup;
  StringSpace strings;
  TempStrings temps;
  FieldScanner scanner;
  ScreenMode screen;
  ConsoleDevice console;
  PrintStatement print;
  LineEditor editor;
  InputStatement input;

 private:
  // The run time's side of the frame's start and end: the units'
  // initialisers, the hook lists and the converter.
  void RunInitializers() override;
  void WalkStartHooks() override;
  void WalkEndHooks() override;
  void WalkTerminateHooks() override;
  void WalkErrorHooks() override;
  void EnterConverter() override;
  // The console's side of a report: its position follows the report's
  // line ends.
  void ReportLineEnded() override;
};

}  // namespace valscope
