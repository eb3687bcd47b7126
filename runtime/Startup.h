// Start-up of the process and of the run-time units.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace valscope {

class Runtime;

// The process entry: runs the start-up steps and enters the converter.
[[noreturn]] void RuntimeStart(Runtime& rt);

// The failure path of the start-up steps that run before error reports can
// be written: "Internal errorInternal error" and exit code 255.
[[noreturn]] void FatalStartupError(Runtime& rt, std::uint16_t n);

// Decodes the inherited-handles variable of an environment block into one
// flag byte per handle.
void ReadInheritedHandles(std::string_view environment, std::array<std::uint8_t, 40>& flags);

// A processor fault (divide error, overflow), dispatched to the handler that
// is installed for its vector.
[[noreturn]] void ProcessorFault(Runtime& rt, std::uint16_t vector);

}  // namespace valscope
