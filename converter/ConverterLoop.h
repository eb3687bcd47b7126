// The value converter: reads whole numbers and prints each in decimal, in
// 1024-units and 1048576-units with their remainders, and in hexadecimal.
#pragma once

#include "runtime/frame/ModuleHeader.h"

namespace valscope {

// The converter module's record, and the program's module list, ended by a
// null entry.
extern const ModuleHeader kConverterModule;
extern const ModuleHeader* const kProgramModules[];

[[noreturn]] void ConverterLoop(RuntimeCalls& rt);

}  // namespace valscope
