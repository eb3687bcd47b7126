// The operations the converter calls. Each records the place of the call, so
// that a report names the converter's call that was under way.
#pragma once

#include <cstdint>

#include "runtime/Types.h"
#include "runtime/input/InputStatement.h"
#include "runtime/output/PrintStatement.h"

namespace valscope {

class Runtime;

// A 32-bit variable in the module's variable area, by its offset in the data
// area.
struct LongVariable {
  std::uint16_t offset;
};

class RuntimeCalls {
 public:
  // The line of the converter's call, filled in by the compiler at each call.
  using Site = unsigned;

  explicit RuntimeCalls(Runtime& rt) : rt_(rt) {}

  void PrintItem(PrintEntryCode code, PrintArg item, Site site = __builtin_LINE());
  void InputStatement(const StringDescriptor& prompt, InputFieldList fields,
                      Site site = __builtin_LINE());
  void InputStore(TypeCode type, LongVariable variable, Site site = __builtin_LINE());
  void InputClose(Site site = __builtin_LINE());
  bool LongCompare(Long left, Long right, Site site = __builtin_LINE());
  Long LongDivide(Long dividend, Long divisor, Site site = __builtin_LINE());
  Long LongRemainder(Long dividend, Long divisor, Site site = __builtin_LINE());
  const StringDescriptor* HexText(Long value, Site site = __builtin_LINE());
  [[noreturn]] void EndProgram(Site site = __builtin_LINE());

  // The current value of a variable.
  Long Value(LongVariable variable) const;

 private:
  void Enter(Site site);
  Runtime& rt_;
};

}  // namespace valscope
