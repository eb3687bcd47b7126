// The run time of one process: its one-instance records and the units that
// work on them, owned by one object, so that a whole program can run start to
// exit on any platform implementation.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Os2Services.h"
#include "runtime/ErrorSink.h"
#include "runtime/arith/StringSpace.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/frame/ErrorReport.h"
#include "runtime/frame/FrameState.h"
#include "runtime/frame/ModuleHeader.h"
#include "runtime/input/FieldScanner.h"
#include "runtime/input/InputStatement.h"
#include "runtime/input/LineEditor.h"
#include "runtime/output/ConsoleDevice.h"
#include "runtime/output/PrintStatement.h"
#include "runtime/output/ScreenMode.h"

namespace valscope {

class Runtime final : public ErrorSink {
 public:
  // moduleList: the program's module records, ended by a null entry.
  Runtime(Os2Services& services, const ModuleHeader* const* moduleList);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  [[noreturn]] void Raise(std::uint16_t code) override { errors.RaiseRuntimeError(code); }

  // The first module: the converter.
  const ModuleHeader& Module() const { return *modules[0]; }

  Os2Services& os;
  const ModuleHeader* const* modules;
  std::vector<std::uint8_t> data;  // the 64 KB data area
  FrameState frame;
  ErrorReport errors;
  StringSpace strings;
  TempStrings temps;
  FieldScanner scanner;
  ConsoleDevice console;
  ScreenMode screen;
  PrintStatement print;
  InputStatement input;
  LineEditor editor;
};

}  // namespace valscope
