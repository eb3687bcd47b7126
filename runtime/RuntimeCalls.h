// The operations the converter calls. Each is given the place that names the
// converter's call (its code segment and offset) and records it as the place
// of the call, so that a report names the converter's call that was under way.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"
#include "runtime/arith/LongArith.h"
#include "runtime/frame/FrameState.h"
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
  // The place of the converter's call, the return point that a report names:
  // the module's code segment and the call's offset.
  using Site = CallSite;

  explicit RuntimeCalls(Runtime& rt);
  RuntimeCalls(const RuntimeCalls&) = delete;
  RuntimeCalls& operator=(const RuntimeCalls&) = delete;

  // Inline in the converter, so that each call keeps only its own item
  // type's and separator's work.
  [[gnu::always_inline]] void PrintItem(PrintEntryCode code, const PrintArg& item, Site site) {
    Enter(site);
    print_.PrintItem(code, item);
  }
  void InputStatement(const StringDescriptor& prompt, InputFieldList fields, Site site);
  void InputStore(TypeCode type, LongVariable variable, Site site);
  void InputClose(Site site);
  bool LongCompare(Long left, Long right, Site site);
  Long LongDivide(Long dividend, Long divisor, Site site) {
    Enter(site);
    const Long quotient = valscope::LongDivide(dividend, divisor, divideFault_);
    return quotient;
  }
  Long LongRemainder(Long dividend, Long divisor, Site site) {
    Enter(site);
    const Long remainder = valscope::LongRemainder(dividend, divisor, divideFault_);
    return remainder;
  }
  const StringDescriptor* HexText(Long value, Site site);
  [[noreturn]] void EndProgram(Site site);

  // The current value of a variable.
  Long Value(LongVariable variable) const;

 private:
  // A zero divisor is met by the processor's division, whose fault goes to
  // the handler installed for the divide vector.
  class DivideFault final : public ErrorSink {
   public:
    explicit DivideFault(Runtime& rt) : rt_(rt) {}
    [[noreturn]] void Raise(std::uint16_t code) override;

   private:
    Runtime& rt_;
  };

  // Records the call as the one under way: the whole place at once, stored
  // as one 32-bit word, which for the converter's constant places is one
  // store of a constant (GCC copies the record itself from a constant in
  // memory, a load and a store).
  void Enter(Site site) {
    const auto word = std::bit_cast<std::uint32_t>(site);
    std::memcpy(static_cast<void*>(&location_), &word, sizeof word);
  }
  Runtime& rt_;
  CallSite& location_;
  PrintStatement& print_;
  DivideFault divideFault_;
};

}  // namespace valscope
