#include "runtime/RuntimeCalls.h"

#include <cstring>

#include "platform/Os2Services.h"
#include "runtime/Runtime.h"
#include "runtime/arith/HexText.h"
#include "runtime/arith/LongArith.h"
#include "runtime/frame/Startup.h"
#include "runtime/frame/Termination.h"

namespace valscope {
namespace {

// A zero divisor is met by the processor's division, whose fault goes to the
// handler installed for the divide vector.
class DivideFault final : public ErrorSink {
 public:
  explicit DivideFault(Runtime& rt) : rt_(rt) {}
  [[noreturn]] void Raise(std::uint16_t) override { ProcessorFault(rt_, VECTOR_DIVIDE); }

 private:
  Runtime& rt_;
};

}  // namespace

void RuntimeCalls::Enter(Site site) {
  rt_.frame.location = CallSite{rt_.Module().codeSegment, site};
}

void RuntimeCalls::PrintItem(PrintEntryCode code, const PrintArg& item, Site site) {
  Enter(site);
  rt_.print.PrintItem(code, item);
  Done("PrintItem", site);
}

void RuntimeCalls::InputStatement(const StringDescriptor& prompt, InputFieldList fields,
                                  Site site) {
  Enter(site);
  rt_.input.Run(prompt, fields);
  Done("InputStatement", site);
}

void RuntimeCalls::InputStore(TypeCode type, LongVariable variable, Site site) {
  Enter(site);
  rt_.input.Store(type, rt_.data.data() + variable.offset);
  Done("InputStore", site);
}

void RuntimeCalls::InputClose(Site site) {
  Enter(site);
  rt_.input.Close();
  Done("InputClose", site);
}

bool RuntimeCalls::LongCompare(Long left, Long right, Site site) {
  Enter(site);
  const bool equal = valscope::LongCompare(left, right);
  Done("LongCompare", site);
  return equal;
}

Long RuntimeCalls::LongDivide(Long dividend, Long divisor, Site site) {
  Enter(site);
  DivideFault fault(rt_);
  const Long quotient = valscope::LongDivide(dividend, divisor, fault);
  Done("LongDivide", site);
  return quotient;
}

Long RuntimeCalls::LongRemainder(Long dividend, Long divisor, Site site) {
  Enter(site);
  DivideFault fault(rt_);
  const Long remainder = valscope::LongRemainder(dividend, divisor, fault);
  Done("LongRemainder", site);
  return remainder;
}

const StringDescriptor* RuntimeCalls::HexText(Long value, Site site) {
  Enter(site);
  const StringDescriptor* text = valscope::HexText(value, rt_.temps);
  Done("HexText", site);
  return text;
}

void RuntimeCalls::EndProgram(Site site) {
  Enter(site);
  Done("EndProgram", site);
  valscope::EndProgram(rt_);
}

Long RuntimeCalls::Value(LongVariable variable) const {
  Long value;
  std::memcpy(&value, rt_.data.data() + variable.offset, sizeof value);
  return value;
}

}  // namespace valscope
