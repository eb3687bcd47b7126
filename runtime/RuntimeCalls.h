// The operations the converter calls. Each records the place of the call, so
// that a report names the converter's call that was under way.
#pragma once

#include <cstdint>
#include <source_location>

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
  using Site = std::source_location;

  explicit RuntimeCalls(Runtime& rt) : rt_(rt) {}

  void PrintItem(PrintEntryCode code, PrintArg item, Site site = Site::current());
  void InputStatement(const StringDescriptor& prompt, InputFieldList fields,
                      Site site = Site::current());
  void InputStore(TypeCode type, LongVariable variable, Site site = Site::current());
  void InputClose(Site site = Site::current());
  bool LongCompare(Long left, Long right, Site site = Site::current());
  Long LongDivide(Long dividend, Long divisor, Site site = Site::current());
  Long LongRemainder(Long dividend, Long divisor, Site site = Site::current());
  const StringDescriptor* HexText(Long value, Site site = Site::current());
  [[noreturn]] void EndProgram(Site site = Site::current());

  // The current value of a variable.
  Long Value(LongVariable variable) const;

 private:
  void Enter(const Site& site);
  Runtime& rt_;
};

}  // namespace valscope
