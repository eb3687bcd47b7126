// Start-up of the process: the frame's steps before the converter runs, with
// the units' initialisers and start hooks at their fixed points.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os2/Os2Services.h"
#include "runtime/frame/ErrorReport.h"
#include "runtime/frame/FrameHooks.h"
#include "runtime/frame/FrameState.h"
#include "runtime/frame/ModuleHeader.h"
#include "runtime/frame/Termination.h"

namespace valscope {

// Decodes the inherited-handles variable of an environment block into one
// flag byte per handle.
void ReadInheritedHandles(std::string_view environment, std::array<std::uint8_t, 40>& flags);

class Startup {
 public:
  // module: the converter's module record. data: the 64 KB data area.
  Startup(Os2Services& os, FrameState& frame, const ModuleHeader& module,
          std::span<std::uint8_t> data, ErrorReport& errors, FrameHooks& hooks,
          Termination& termination)
      : os_(os),
        frame_(frame),
        module_(module),
        data_(data),
        errors_(errors),
        hooks_(hooks),
        termination_(termination) {}

  // The process entry: runs the start-up steps and enters the converter.
  [[noreturn]] void RuntimeStart();

  // A processor fault (divide error, overflow), dispatched to the handler
  // that is installed for its vector.
  [[noreturn]] void ProcessorFault(std::uint16_t vector);

  // Points a processor fault vector at a handler and records which one it
  // is; the number DosSetVec is given names the handler.
  void InstallFaultHandler(FaultVector vector, FaultHandler handler);

 private:
  // The failure path of the start-up steps that run before error reports
  // can be written: "Internal errorInternal error" and exit code 255.
  [[noreturn]] void FatalStartupError(std::uint16_t n);

  Os2Services& os_;
  FrameState& frame_;
  const ModuleHeader& module_;
  std::span<std::uint8_t> data_;
  ErrorReport& errors_;
  FrameHooks& hooks_;
  Termination& termination_;
};

}  // namespace valscope
