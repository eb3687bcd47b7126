#include "runtime/arith/TempStrings.h"

#include <bit>
#include <vector>

namespace valscope {

TempStrings::TempStrings(StringSpace& space, ErrorSink& errors) : space_(space), errors_(errors) {}

void TempStrings::Assign(StringDescriptor& variable, const StringDescriptor* source) {
  // The variable's old text is freed before the copy is made, so a source
  // that is all or part of that text (the variable assigned to itself or to
  // a piece of itself) is copied out first.
  const auto sourceAt = reinterpret_cast<std::uintptr_t>(source->text);
  const auto variableAt = reinterpret_cast<std::uintptr_t>(variable.text);
  if (source->length > 0 && sourceAt - variableAt < variable.length) {
    const std::vector<std::uint8_t> text(source->text, source->text + source->length);
    space_.Free(variable);
    CopyInto(variable, text.data(), static_cast<std::uint16_t>(text.size()));
  } else {
    space_.Free(variable);
    CopyInto(variable, source->text, source->length);
  }
  Release(source);
}

bool TempStrings::IsTemporary(const StringDescriptor* s) const {
  return SlotInUseOf(s) < TEMP_STRING_LIMIT;
}

void TempStrings::FreeSlot(int slot) {
  space_.Free(descriptors_[slot]);
  inUse_ &= ~SlotBit(slot);
}

void TempStrings::ReleaseFromLevel(std::uint16_t level) {
  for (std::uint32_t rest = inUse_; rest != 0; rest &= rest - 1) {
    const int slot = std::countr_zero(rest);
    if (levels_[slot] >= level) FreeSlot(slot);
  }
}

int TempStrings::InUse() const {
  return std::popcount(inUse_);
}

}  // namespace valscope
