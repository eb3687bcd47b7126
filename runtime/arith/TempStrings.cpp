#include "runtime/arith/TempStrings.h"

#include <cstring>
#include <vector>

namespace valscope {

TempStrings::TempStrings(StringSpace& space, ErrorSink& errors) : space_(space), errors_(errors) {}

const StringDescriptor* TempStrings::Create(const std::uint8_t* text, std::uint16_t length) {
  Slot* slot = nullptr;
  for (Slot& candidate : slots_) {
    if (!candidate.inUse) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) errors_.Raise(ERR_STRING_FORMULA_TOO_COMPLEX);

  CopyInto(slot->descriptor, text, length);
  slot->level = level_;
  slot->inUse = true;
  ++inUse_;
  return &slot->descriptor;
}

void TempStrings::Assign(StringDescriptor& variable, const StringDescriptor* source) {
  // The text is taken before the variable's old text is freed, which may be
  // the source itself.
  const std::vector<std::uint8_t> text(source->text, source->text + source->length);
  space_.Free(variable);
  CopyInto(variable, text.data(), static_cast<std::uint16_t>(text.size()));
  Release(source);
}

void TempStrings::CopyInto(StringDescriptor& owner, const std::uint8_t* text,
                           std::uint16_t length) {
  // Making room may compact the space and move the source when it is the
  // text of another string there, so such a source is copied out first.
  std::vector<std::uint8_t> staged;
  if (length > 0 && space_.Contains(text)) {
    staged.assign(text, text + length);
    text = staged.data();
  }
  if (!space_.Allocate(owner, length)) errors_.Raise(ERR_OUT_OF_STRING_SPACE);
  if (length > 0) {
    // The descriptor hands out read-only text; the room behind it is ours.
    std::memcpy(const_cast<std::uint8_t*>(owner.text), text, length);
  }
}

bool TempStrings::IsTemporary(const StringDescriptor* s) const {
  for (const Slot& slot : slots_) {
    if (slot.inUse && &slot.descriptor == s) return true;
  }
  return false;
}

void TempStrings::Release(const StringDescriptor* s) {
  if (inUse_ == 0) return;
  for (Slot& slot : slots_) {
    if (slot.inUse && &slot.descriptor == s) {
      space_.Free(slot.descriptor);
      slot.inUse = false;
      --inUse_;
      return;
    }
  }
}

void TempStrings::ReleaseFromLevel(std::uint16_t level) {
  for (Slot& slot : slots_) {
    if (slot.inUse && slot.level >= level) {
      space_.Free(slot.descriptor);
      slot.inUse = false;
      --inUse_;
    }
  }
}

int TempStrings::InUse() const {
  return inUse_;
}

}  // namespace valscope
