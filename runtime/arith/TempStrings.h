// Temporary strings: string results owned by the run time until the statement
// that consumes them releases them. At most 20 exist at a time; their text
// lives in the string space. The string assignment, which gives a variable
// its own copy of a string, consumes a temporary too.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"
#include "runtime/arith/StringSpace.h"

namespace valscope {

constexpr int TEMP_STRING_LIMIT = 20;

class TempStrings {
 public:
  TempStrings(StringSpace& space, ErrorSink& errors);

  // A new temporary holding a copy of the text, made at the current level.
  // Raises ErrorCode 16 when all 20 are in use and 14 when the string space
  // has no room for the text.
  // Inline, so that a temporary's making costs the string space's call only.
  const StringDescriptor* Create(const std::uint8_t* text, std::uint16_t length) {
    // The lowest slot not in use; all 20 in use give 20.
    const int slot = std::countr_one(inUse_);
    if (slot >= TEMP_STRING_LIMIT) Fail(ERR_STRING_FORMULA_TOO_COMPLEX);
    CopyInto(descriptors_[slot], text, length);
    levels_[slot] = level_;
    inUse_ |= SlotBit(slot);
    return &descriptors_[slot];
  }

  // The string assignment: the variable gets its own copy of the source's
  // text in the string space (its old text is freed first), and a temporary
  // source is released. The variable's descriptor must stay where it is while
  // it owns text. Raises ErrorCode 14 when the string space has no room.
  void Assign(StringDescriptor& variable, const StringDescriptor* source);

  bool IsTemporary(const StringDescriptor* s) const;
  // Frees s when it is a temporary; any other string is left alone. Most
  // strings released are constants while no temporary exists, which needs
  // no look at the slots.
  void Release(const StringDescriptor* s) {
    if (inUse_ == 0) return;
    const int slot = SlotInUseOf(s);
    if (slot < TEMP_STRING_LIMIT) FreeSlot(slot);
  }
  // Frees every temporary made at the given level or above.
  void ReleaseFromLevel(std::uint16_t level);
  int InUse() const;

  // The temporary level: each temporary records the level it was made at.
  std::uint16_t Level() const { return level_; }
  void SetLevel(std::uint16_t level) { level_ = level; }

 private:
  static constexpr std::uint32_t SlotBit(int slot) { return 1u << slot; }
  // The slot in use whose descriptor s is, or TEMP_STRING_LIMIT.
  int SlotInUseOf(const StringDescriptor* s) const {
    // Compared as addresses, since the argument may point anywhere.
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(s) - reinterpret_cast<std::uintptr_t>(descriptors_.data());
    if (offset >= sizeof descriptors_ || offset % sizeof(StringDescriptor) != 0) {
      return TEMP_STRING_LIMIT;
    }
    const auto slot = static_cast<int>(offset / sizeof(StringDescriptor));
    return (inUse_ & SlotBit(slot)) != 0 ? slot : TEMP_STRING_LIMIT;
  }
  void FreeSlot(int slot);
  // Gives owner room for a copy of the text and copies it. Making room may
  // compact the space and move the source when it is the text of another
  // string there; the space copies from where it went.
  [[gnu::always_inline]] void CopyInto(StringDescriptor& owner, const std::uint8_t* text,
                                       std::uint16_t length) {
    if (!space_.AllocateCopy(owner, text, length)) Fail(ERR_OUT_OF_STRING_SPACE);
  }
  [[noreturn]] void Fail(std::uint16_t code) const { RaiseOutOfLine(errors_, code); }

  StringSpace& space_;
  ErrorSink& errors_;
  std::array<StringDescriptor, TEMP_STRING_LIMIT> descriptors_{};
  std::array<std::uint16_t, TEMP_STRING_LIMIT> levels_{};
  // Bit n set while slot n is in use.
  std::uint32_t inUse_ = 0;
  std::uint16_t level_ = 0;
};

}  // namespace valscope
