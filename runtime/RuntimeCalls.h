// The operations the converter calls. Each is given the offset that names the
// converter's call and records it as the place of the call, so that a report
// names the converter's call that was under way.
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
  // The offset of the converter's call, the return point that a report names.
  using Site = std::uint16_t;

  explicit RuntimeCalls(Runtime& rt) : rt_(rt) {}
  RuntimeCalls(const RuntimeCalls&) = delete;
  RuntimeCalls& operator=(const RuntimeCalls&) = delete;
  // Virtual, so that a test can follow the converter's calls one by one.
  virtual ~RuntimeCalls() = default;

  virtual void PrintItem(PrintEntryCode code, PrintArg item, Site site);
  virtual void InputStatement(const StringDescriptor& prompt, InputFieldList fields, Site site);
  virtual void InputStore(TypeCode type, LongVariable variable, Site site);
  virtual void InputClose(Site site);
  virtual bool LongCompare(Long left, Long right, Site site);
  virtual Long LongDivide(Long dividend, Long divisor, Site site);
  virtual Long LongRemainder(Long dividend, Long divisor, Site site);
  virtual const StringDescriptor* HexText(Long value, Site site);
  [[noreturn]] virtual void EndProgram(Site site);

  // The current value of a variable.
  Long Value(LongVariable variable) const;

 private:
  void Enter(Site site);
  Runtime& rt_;
};

}  // namespace valscope
