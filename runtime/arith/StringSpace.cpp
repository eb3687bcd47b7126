#include "runtime/arith/StringSpace.h"

#include <cstring>

namespace valscope {

namespace {

constexpr std::uint32_t HEADER_SIZE = 2;
constexpr std::uint32_t USED_OVERHEAD = 4;  // header and owner reference
constexpr std::uint32_t USED_FLAG = 1;

std::uint32_t RoundUpEven(std::uint32_t value) {
  return (value + 1u) & ~1u;
}
std::uint32_t RoundDownEven(std::uint32_t value) {
  return value & ~1u;
}

std::uint32_t BlockSizeFor(std::uint16_t length) {
  return RoundUpEven(USED_OVERHEAD + length);
}

// What an empty string points at: a valid address that owns no room.
const std::uint8_t* EmptyText() {
  static const std::uint8_t empty = 0;
  return &empty;
}

}  // namespace

StringSpace::StringSpace(std::uint8_t* data, ErrorSink& errors) : data_(data), errors_(errors) {}

std::uint16_t StringSpace::Word(std::uint32_t offset) const {
  return static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
}

void StringSpace::SetWord(std::uint32_t offset, std::uint32_t value) {
  data_[offset] = static_cast<std::uint8_t>(value & 0xFFu);
  data_[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

bool StringSpace::Setup(std::uint16_t begin, std::uint16_t end) {
  owners_.clear();
  ownerCount_ = 0;
  begin_ = end_ = 0;
  const std::uint32_t first = RoundUpEven(begin);
  const std::uint32_t last = RoundDownEven(end);
  if (last < first || last - first < BlockSizeFor(1)) return false;
  begin_ = first;
  end_ = last;
  SetWord(begin_, end_ - begin_);
  return true;
}

bool StringSpace::Contains(const std::uint8_t* address) const {
  // Compared as addresses, since the argument may point anywhere.
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto base = reinterpret_cast<std::uintptr_t>(data_);
  return at >= base + begin_ && at < base + end_;
}

// Walks the blocks: they must tile the space exactly, and each block in use
// and its owner must point at each other.
bool StringSpace::BlocksConsistent() const {
  std::size_t usedBlocks = 0;
  for (std::uint32_t offset = begin_; offset < end_;) {
    const std::uint16_t word = Word(offset);
    const std::uint32_t size = word & ~USED_FLAG;
    if (size < HEADER_SIZE || size > end_ - offset) return false;
    if ((word & USED_FLAG) != 0) {
      if (size < USED_OVERHEAD) return false;
      const std::uint16_t ref = Word(offset + HEADER_SIZE);
      if (ref >= owners_.size() || owners_[ref] == nullptr) return false;
      const StringDescriptor& owner = *owners_[ref];
      if (owner.text != data_ + offset + USED_OVERHEAD || owner.length > size - USED_OVERHEAD) {
        return false;
      }
      ++usedBlocks;
    }
    offset += size;
  }
  return ownerCount_ == usedBlocks;
}

void StringSpace::CheckBlocks() {
  if (!BlocksConsistent()) errors_.Raise(ERR_INTERNAL_STRING_SPACE);
}

std::uint16_t StringSpace::RegisterOwner(StringDescriptor& owner) {
  ++ownerCount_;
  for (std::size_t ref = 0; ref < owners_.size(); ++ref) {
    if (owners_[ref] == nullptr) {
      owners_[ref] = &owner;
      return static_cast<std::uint16_t>(ref);
    }
  }
  // Each block in use is at least 6 bytes, so the count stays far below 65536.
  owners_.push_back(&owner);
  return static_cast<std::uint16_t>(owners_.size() - 1);
}

// Takes the first free block that is large enough, splitting off the rest as
// a free block of its own.
bool StringSpace::TakeFirstFit(StringDescriptor& owner, std::uint16_t length, std::uint32_t size) {
  for (std::uint32_t offset = begin_; offset < end_;) {
    const std::uint16_t word = Word(offset);
    const std::uint32_t blockSize = word & ~USED_FLAG;
    if ((word & USED_FLAG) == 0 && blockSize >= size) {
      // Both sizes are even, so what is left is either nothing or a header.
      if (blockSize > size) SetWord(offset + size, blockSize - size);
      SetWord(offset, size | USED_FLAG);
      SetWord(offset + HEADER_SIZE, RegisterOwner(owner));
      owner.length = length;
      owner.text = data_ + offset + USED_OVERHEAD;
      return true;
    }
    offset += blockSize;
  }
  return false;
}

void StringSpace::MergeFreeBlocks() {
  for (std::uint32_t offset = begin_; offset < end_;) {
    const std::uint16_t word = Word(offset);
    std::uint32_t size = word & ~USED_FLAG;
    if ((word & USED_FLAG) == 0) {
      while (offset + size < end_ && (Word(offset + size) & USED_FLAG) == 0) {
        size += Word(offset + size);
      }
      SetWord(offset, size);
    }
    offset += size;
  }
}

// Slides the blocks in use down to the start of the space, in order, so that
// all free room becomes one block at the end.
void StringSpace::Compact() {
  std::uint32_t target = begin_;
  for (std::uint32_t offset = begin_; offset < end_;) {
    const std::uint16_t word = Word(offset);
    const std::uint32_t size = word & ~USED_FLAG;
    if ((word & USED_FLAG) != 0) {
      const std::uint16_t ref = Word(offset + HEADER_SIZE);
      if (target != offset) {
        std::memmove(data_ + target, data_ + offset, size);
        owners_[ref]->text = data_ + target + USED_OVERHEAD;
      }
      target += size;
    }
    offset += size;
  }
  if (target < end_) SetWord(target, end_ - target);
}

bool StringSpace::Allocate(StringDescriptor& owner, std::uint16_t length) {
  if (length == 0) {
    owner.length = 0;
    owner.text = EmptyText();
    return true;
  }
  CheckBlocks();
  const std::uint32_t size = BlockSizeFor(length);
  if (size > end_ - begin_) return false;
  if (TakeFirstFit(owner, length, size)) return true;
  MergeFreeBlocks();
  if (TakeFirstFit(owner, length, size)) return true;
  Compact();
  return TakeFirstFit(owner, length, size);
}

void StringSpace::Free(StringDescriptor& owner) {
  if (Contains(owner.text)) {
    CheckBlocks();
    std::size_t ref = 0;
    while (ref < owners_.size() && owners_[ref] != &owner) ++ref;
    // Text in the space that this descriptor does not own: a stale copy.
    if (ref == owners_.size()) errors_.Raise(ERR_INTERNAL_STRING_SPACE);
    const auto offset = static_cast<std::uint32_t>(owner.text - data_) - USED_OVERHEAD;
    // The freed block takes in a free block right after it, so that freeing
    // and taking again keeps the blocks few and the walks short.
    std::uint32_t size = Word(offset) & ~USED_FLAG;
    if (offset + size < end_ && (Word(offset + size) & USED_FLAG) == 0) size += Word(offset + size);
    SetWord(offset, size);
    owners_[ref] = nullptr;
    --ownerCount_;
  }
  owner.length = 0;
  owner.text = EmptyText();
}

std::uint32_t StringSpace::FreeBytes() {
  CheckBlocks();
  std::uint32_t total = 0;
  for (std::uint32_t offset = begin_; offset < end_;) {
    const std::uint16_t word = Word(offset);
    const std::uint32_t size = word & ~USED_FLAG;
    if ((word & USED_FLAG) == 0) total += size;
    offset += size;
  }
  return total;
}

}  // namespace valscope
