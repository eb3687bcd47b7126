#include "runtime/arith/StringSpace.h"

#include <bit>
#include <cstring>

#include "base/ShortCopy.h"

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

// Raises ErrorCode 0x9000.
[[noreturn]] void RaiseInconsistent(ErrorSink& errors) {
  RaiseOutOfLine(errors, ERR_INTERNAL_STRING_SPACE);
}

// What an empty string points at: a valid address that owns no room.
const std::uint8_t* EmptyText() {
  static const std::uint8_t empty = 0;
  return &empty;
}

void MakeEmpty(StringDescriptor& s) {
  s.length = 0;
  s.text = EmptyText();
}

// The 16-bit little-endian word at the address. A store of bytes may alias
// any member, so the ways that store several words take the address of the
// block once and reach its words from there.
std::uint16_t WordAt(const std::uint8_t* at) {
  std::uint16_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap16(word);
  return word;
}

void SetWordAt(std::uint8_t* at, std::uint32_t value) {
  auto word = static_cast<std::uint16_t>(value);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap16(word);
  std::memcpy(at, &word, sizeof word);
}

}  // namespace

StringSpace::StringSpace(std::uint8_t* data, ErrorSink& errors) : data_(data), errors_(errors) {}

std::uint16_t StringSpace::Word(std::uint32_t offset) const {
  return WordAt(data_ + offset);
}

void StringSpace::SetWord(std::uint32_t offset, std::uint32_t value) {
  SetWordAt(data_ + offset, value);
}

bool StringSpace::Setup(std::uint16_t begin, std::uint16_t end) {
  owners_.clear();
  ownerCount_ = 0;
  lowestFreeRef_ = 0;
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

// The blocks must tile the space exactly, each block in use and its owner
// must point at each other, and there must be as many blocks in use as
// owners. Two blocks cannot name the same owner, whose text points at one of
// them only, so the counts being equal means that every owner owns its block.
template <typename OnFree>
bool StringSpace::Walk(OnFree&& onFree) const {
  const std::uint32_t refs = static_cast<std::uint32_t>(owners_.size());
  std::uint32_t usedBlocks = 0;
  std::uint32_t size = 0;
  const std::uint32_t end = end_;
  for (std::uint32_t offset = begin_; offset != end; offset += size) {
    const std::uint16_t word = Word(offset);
    size = word & ~USED_FLAG;
    // No block ends past the end, so the walk ends exactly there.
    if (size == 0 || size > end - offset) return false;
    if ((word & USED_FLAG) != 0) {
      const std::uint16_t ref = Word(offset + HEADER_SIZE);
      if (ref >= refs) return false;
      const StringDescriptor& owner = *owners_[ref];
      // The length test also finds a block too small for its own overhead.
      if (owner.text != data_ + offset + USED_OVERHEAD ||
          std::uint32_t{owner.length} + USED_OVERHEAD > size) {
        return false;
      }
      ++usedBlocks;
    } else {
      onFree(offset, size);
    }
  }
  return usedBlocks == ownerCount_;
}

// Each block in use is at least 6 bytes, so the count stays far below 65536.
// Out of line: the vector's growth would give every allocation a long
// prologue.
[[gnu::noinline]] void StringSpace::AddReference(StringDescriptor& owner) {
  owners_.push_back(&owner);
}

// The usual reference is the lowest that may be free, found free at once
// (the first one, for the one temporary of an empty space); any other is
// looked for after it out of line.
[[gnu::always_inline]] inline std::uint16_t StringSpace::RegisterOwner(StringDescriptor& owner) {
  const std::uint32_t ref = lowestFreeRef_;
  if (ref < owners_.size() && owners_[ref] == &noOwner_) [[likely]] {
    SetOwner(ref, owner);
    return static_cast<std::uint16_t>(ref);
  }
  return RegisterOwnerAfter(owner, ref);
}

void StringSpace::SetOwner(std::uint32_t ref, StringDescriptor& owner) {
  ++ownerCount_;
  owners_[ref] = &owner;
  lowestFreeRef_ = ref + 1;
}

[[gnu::noinline]] std::uint16_t StringSpace::RegisterOwnerAfter(StringDescriptor& owner,
                                                                std::uint32_t ref) {
  while (ref < owners_.size() && owners_[ref] != &noOwner_) ++ref;
  if (ref == owners_.size()) [[unlikely]]
    AddReference(owner);
  SetOwner(ref, owner);
  return static_cast<std::uint16_t>(ref);
}

// The first free block of at least size bytes, or end_; for the walks after
// merging and compacting, over blocks that were just found consistent.
std::uint32_t StringSpace::FirstFit(std::uint32_t size) const {
  std::uint32_t blockSize = 0;
  for (std::uint32_t offset = begin_; offset < end_; offset += blockSize) {
    const std::uint16_t word = Word(offset);
    blockSize = word & ~USED_FLAG;
    if ((word & USED_FLAG) == 0 && blockSize >= size) return offset;
  }
  return end_;
}

// Takes the free block at offset for the owner registered with ref,
// splitting off the rest as a free block of its own. The owner is registered
// before the block's words are stored, which therefore leave nothing of the
// bookkeeping to reload.
[[gnu::always_inline]] inline void StringSpace::Take(StringDescriptor& owner, std::uint16_t length,
                                                     std::uint32_t size, std::uint32_t offset,
                                                     std::uint16_t ref) {
  std::uint8_t* const block = data_ + offset;
  const std::uint32_t blockSize = WordAt(block);
  // Both sizes are even, so what is left is either nothing or a header.
  if (blockSize > size) SetWordAt(block + size, blockSize - size);
  SetWordAt(block, size | USED_FLAG);
  SetWordAt(block + HEADER_SIZE, ref);
  owner.length = length;
  owner.text = block + USED_OVERHEAD;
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
// all free room becomes one block at the end. A source inside a block that
// moves moves with it.
void StringSpace::Compact(const std::uint8_t*& source) {
  const auto sourceAt = reinterpret_cast<std::uintptr_t>(source);
  const auto base = reinterpret_cast<std::uintptr_t>(data_);
  std::uint32_t target = begin_;
  for (std::uint32_t offset = begin_; offset < end_;) {
    const std::uint16_t word = Word(offset);
    const std::uint32_t size = word & ~USED_FLAG;
    if ((word & USED_FLAG) != 0) {
      const std::uint16_t ref = Word(offset + HEADER_SIZE);
      if (target != offset) {
        if (sourceAt - (base + offset) < size) source = data_ + target + (sourceAt - base - offset);
        std::memmove(data_ + target, data_ + offset, size);
        owners_[ref]->text = data_ + target + USED_OVERHEAD;
      }
      target += size;
    }
    offset += size;
  }
  if (target < end_) SetWord(target, end_ - target);
}

std::uint32_t StringSpace::FitAfterTidying(std::uint32_t size, const std::uint8_t*& source) {
  if (size > end_ - begin_) return end_;
  MergeFreeBlocks();
  const std::uint32_t offset = FirstFit(size);
  if (offset != end_) return offset;
  Compact(source);
  return FirstFit(size);
}

// The shortcut of an allocation: a space that is one free block, as it is
// between statements that make a temporary. The walk over it would read that
// one header, find that it tiles the space (its size is the space's, its flag
// clear) and that no string is owned, and take it as the first fit when it is
// large enough; these are the tests made here, so a space that passes them is
// one the walk would pass, and any other space goes to the walk, which finds
// the same damage at the same call. With no string owned every reference is
// free, so the lowest one is taken without a look at it; only a space that
// has never had one (its first string) needs a new reference, which the way
// after the walk adds.
bool StringSpace::ReserveInEmptySpace(StringDescriptor& owner, std::uint16_t length,
                                      std::uint32_t size) {
  const std::uint32_t room = end_ - begin_;
  const std::uint32_t ref = lowestFreeRef_;
  if (ownerCount_ != 0 || ref >= owners_.size() || Word(begin_) != room || room < size) {
    return false;
  }
  SetOwner(ref, owner);
  Take(owner, length, size, begin_, static_cast<std::uint16_t>(ref));
  return true;
}

// Out of line, so that the shortcut's callers keep a short prologue.
[[gnu::noinline]] bool StringSpace::ReserveAfterWalk(StringDescriptor& owner, std::uint16_t length,
                                                     std::uint32_t size,
                                                     const std::uint8_t*& source) {
  std::uint32_t offset = end_;
  const bool consistent = Walk([&](std::uint32_t at, std::uint32_t blockSize) {
    if (blockSize >= size && offset == end_) offset = at;
  });
  if (!consistent) RaiseInconsistent(errors_);
  if (offset == end_) [[unlikely]] {
    offset = FitAfterTidying(size, source);
    if (offset == end_) return false;
  }
  Take(owner, length, size, offset, RegisterOwner(owner));
  return true;
}

[[gnu::always_inline]] inline bool StringSpace::Reserve(StringDescriptor& owner,
                                                        std::uint16_t length,
                                                        const std::uint8_t*& source) {
  const std::uint32_t size = BlockSizeFor(length);
  if (ReserveInEmptySpace(owner, length, size)) return true;
  return ReserveAfterWalk(owner, length, size, source);
}

bool StringSpace::Allocate(StringDescriptor& owner, std::uint16_t length) {
  if (length == 0) {
    MakeEmpty(owner);
    return true;
  }
  const std::uint8_t* noSource = nullptr;
  return Reserve(owner, length, noSource);
}

bool StringSpace::AllocateCopy(StringDescriptor& owner, const std::uint8_t* text,
                               std::uint16_t length) {
  if (length == 0) {
    MakeEmpty(owner);
    return true;
  }
  // The shortcut's room takes the text where it is; only the walk's
  // compaction may move it, so only the way after the walk follows it. The
  // shortcut is kept to short texts (hexadecimal digits, input fields), which
  // are copied without a call, so that it calls nothing and saves no
  // register; a longer text goes the way after the walk, which over a space
  // of one free block takes the same room.
  if (length <= kShortCopyMax && ReserveInEmptySpace(owner, length, BlockSizeFor(length))) {
    CopyShort(const_cast<std::uint8_t*>(owner.text), text, length);
    return true;
  }
  return AllocateCopyAfterWalk(owner, text, length);
}

[[gnu::noinline]] bool StringSpace::AllocateCopyAfterWalk(StringDescriptor& owner,
                                                          const std::uint8_t* text,
                                                          std::uint16_t length) {
  if (!ReserveAfterWalk(owner, length, BlockSizeFor(length), text)) return false;
  // The descriptor hands out read-only text; the room behind it is ours and
  // does not overlap the text.
  CopyBytes(const_cast<std::uint8_t*>(owner.text), text, length);
  return true;
}

// The shortcut of a release: the freed block starts the space and is its only
// block in use, followed by nothing or by one free block up to the end, as a
// temporary is when it is released. The way for any release would find the
// text in the space past the first header and reference, and the reference
// naming the owner; its walk over that space would find the first header in
// use with a size within the space and room for the owner's length, then
// either the end or a free header whose size reaches the end exactly, and one
// block in use for one owner. These are the tests made here (the caller made
// the first), so a space that passes them is one the general way would pass,
// and any other goes that way, which raises for a reference that does not
// name the owner and finds any other damage by its walk, at the same call.
// The freed block then joins the free block after it: the space is one free
// block again. The block's address is taken once: a store of its bytes would
// make the members be read again.
bool StringSpace::FreeOnlyString(StringDescriptor& owner) {
  std::uint8_t* const block = data_ + begin_;
  const std::uint32_t room = end_ - begin_;
  if (ownerCount_ != 1) return false;
  const std::uint16_t ref = WordAt(block + HEADER_SIZE);
  if (ref >= owners_.size() || owners_[ref] != &owner) return false;
  const std::uint16_t word = WordAt(block);
  const std::uint32_t size = word & ~USED_FLAG;
  if ((word & USED_FLAG) == 0 || size == 0 || size > room ||
      std::uint32_t{owner.length} + USED_OVERHEAD > size) {
    return false;
  }
  if (size != room && WordAt(block + size) != room - size) return false;
  Disown(owner, ref);
  SetWordAt(block, room);
  return true;
}

void StringSpace::FreeAfterWalk(std::uint32_t offset) {
  // The freed block joins the free blocks on either side, so that the
  // blocks stay few and the walks short; the walk finds them.
  const std::uint32_t next = offset + (Word(offset) & ~USED_FLAG);
  std::uint32_t start = offset;
  std::uint32_t stop = next;
  const bool consistent = Walk([&](std::uint32_t at, std::uint32_t blockSize) {
    if (at + blockSize == offset) start = at;
    if (at == next) stop = next + blockSize;
  });
  if (!consistent) RaiseInconsistent(errors_);
  SetWord(start, stop - start);
}

// The usual release, a temporary's in a space that holds only it, is found
// by its text lying right after the first block's header and reference.
void StringSpace::Free(StringDescriptor& owner) {
  if (owner.text == data_ + begin_ + USED_OVERHEAD && FreeOnlyString(owner)) return;
  FreeAnywhere(owner);
}

// Out of line, so that Free keeps a short prologue.
[[gnu::noinline]] void StringSpace::FreeAnywhere(StringDescriptor& owner) {
  if (Contains(owner.text)) {
    // The reference in front of the text must name this descriptor: text in
    // the space that it does not own is a stale copy. Once the walk has found
    // the blocks consistent, the owner's text starts its own block, so the
    // reference and the size read here are that block's.
    const auto textOffset = static_cast<std::uint32_t>(owner.text - data_);
    if (textOffset < begin_ + USED_OVERHEAD) RaiseInconsistent(errors_);
    const std::uint32_t offset = textOffset - USED_OVERHEAD;
    const std::uint16_t ref = Word(offset + HEADER_SIZE);
    if (ref >= owners_.size() || owners_[ref] != &owner) RaiseInconsistent(errors_);
    FreeAfterWalk(offset);
    Disown(owner, ref);
    return;
  }
  MakeEmpty(owner);
}

// The reference freed and the descriptor emptied, once its block is free.
void StringSpace::Disown(StringDescriptor& owner, std::uint16_t ref) {
  owners_[ref] = &noOwner_;
  --ownerCount_;
  if (ref < lowestFreeRef_) lowestFreeRef_ = ref;
  MakeEmpty(owner);
}

std::uint32_t StringSpace::FreeBytes() {
  std::uint32_t total = 0;
  if (!Walk([&](std::uint32_t, std::uint32_t size) { total += size; })) RaiseInconsistent(errors_);
  return total;
}

}  // namespace valscope
