/*
 * Carries out the converter's calls on the run time's units, each but Value recording its site
 * first so that a failure in the unit is reported there.
 */
#include "runtime/RuntimeCalls.h"

#include <cstring>

#include "platform/os2/Os2Services.h"
#include "runtime/Runtime.h"
#include "runtime/arith/HexText.h"

namespace valscope {

// The code is ignored; the divide vector alone picks the handler.
void RuntimeCalls::DivideFault::Raise(std::uint16_t) {
  rt_.startup.ProcessorFault(VECTOR_DIVIDE);
}

// Binds location_ to the frame's own record, so Enter writes there directly.
RuntimeCalls::RuntimeCalls(Runtime& rt)
    : rt_(rt), location_(rt.frame.location), print_(rt.print), divideFault_(rt) {}

void RuntimeCalls::InputStatement(const StringDescriptor& prompt, InputFieldList fields,
                                  Site site) {
  Enter(site);
  rt_.input.Run(prompt, fields);
}

void RuntimeCalls::InputStore(TypeCode type, LongVariable variable, Site site) {
  Enter(site);
  rt_.input.Store(type, rt_.data.data() + variable.offset);
}

void RuntimeCalls::InputClose(Site site) {
  Enter(site);
  rt_.input.Close();
}

bool RuntimeCalls::LongCompare(Long left, Long right, Site site) {
  Enter(site);
  const bool equal = valscope::LongCompare(left, right);
  return equal;
}

const StringDescriptor* RuntimeCalls::HexText(Long value, Site site) {
  Enter(site);
  const StringDescriptor* text = valscope::HexText(value, rt_.temps);
  return text;
}

void RuntimeCalls::EndProgram(Site site) {
  Enter(site);
  rt_.termination.EndProgram();
}

// Leaves the recorded site alone; the copy avoids an unaligned Long read at an odd offset.
Long RuntimeCalls::Value(LongVariable variable) const {
  Long value;
  std::memcpy(&value, rt_.data.data() + variable.offset, sizeof value);
  return value;
}

}  // namespace valscope
