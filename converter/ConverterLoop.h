// The value converter: reads whole numbers and prints each in decimal, in
// 1024-units and 1048576-units with their remainders, and in hexadecimal.
#pragma once

#include <cstdint>

#include "runtime/frame/ModuleHeader.h"

namespace valscope {

// The offset that a report names for each of the converter's calls into the
// run time: its return point. The offsets increase in the order in which the
// calls are made; a call that works out a print item comes before the print
// call, as its return point does.
enum ConverterCall : std::uint16_t {
  CALL_PRINT_BANNER_1 = 0x24,
  CALL_PRINT_BANNER_2 = 0x25,
  CALL_INPUT_STATEMENT = 0x27,
  CALL_INPUT_STORE = 0x28,
  CALL_INPUT_CLOSE = 0x29,
  CALL_COMPARE_WITH_ZERO = 0x2A,
  CALL_END_PROGRAM = 0x2B,
  CALL_PRINT_VALUE = 0x2C,
  CALL_PRINT_KILO_GAP = 0x2D,
  CALL_DIVIDE_BY_KILO = 0x2E,
  CALL_PRINT_KILO_QUOTIENT = 0x2F,
  CALL_PRINT_KILO_LABEL = 0x30,
  CALL_REMAINDER_BY_KILO = 0x31,
  CALL_PRINT_KILO_REMAINDER = 0x32,
  CALL_PRINT_MEGA_GAP = 0x33,
  CALL_DIVIDE_BY_MEGA = 0x34,
  CALL_PRINT_MEGA_QUOTIENT = 0x35,
  CALL_PRINT_MEGA_LABEL = 0x36,
  CALL_REMAINDER_BY_MEGA = 0x37,
  CALL_PRINT_MEGA_REMAINDER = 0x38,
  CALL_PRINT_HEX_GAP = 0x39,
  CALL_HEX_TEXT = 0x3A,
  CALL_PRINT_HEX_TEXT = 0x3B,
  CALL_PRINT_EMPTY_LINE = 0x3C,
};

// The converter module's record, and the program's module list, ended by a
// null entry.
extern const ModuleHeader kConverterModule;
extern const ModuleHeader* const kProgramModules[];

class ObservedCalls;

// The converter's code, over the run time's door, RuntimeCalls, or over the
// same door observed call by call for a test (ObservedCalls): the one loop,
// instantiated for each.
template <class Calls>
[[noreturn]] void RunConverter(Calls& rt);
extern template void RunConverter<RuntimeCalls>(RuntimeCalls& rt);
extern template void RunConverter<ObservedCalls>(ObservedCalls& rt);

// The module's entry: the loop over the run time's door.
[[noreturn]] void ConverterLoop(RuntimeCalls& rt);

}  // namespace valscope
