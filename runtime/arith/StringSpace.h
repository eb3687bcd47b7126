// The string space: the part of the 64 KB data area that holds the text of
// strings, as blocks that are allocated, freed, merged and compacted.
//
// The blocks lie back to back from the start of the space to its end, each at
// an even offset. Every block starts with a 16-bit little-endian word: the
// block's size in bytes (even, header included) with bit 0 set when the block
// is in use. A block in use then holds a 16-bit reference to its owning
// descriptor and the text, padded to an even size. The reference lets
// compaction move the text and update the owner's text pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"

namespace valscope {

class StringSpace {
 public:
  // data is the 64 KB data area, owned by the caller.
  StringSpace(std::uint8_t* data, ErrorSink& errors);
  // Its owners' references name its own members.
  StringSpace(const StringSpace&) = delete;
  StringSpace& operator=(const StringSpace&) = delete;

  // Sets the space up over [begin, end) (offsets into data, end exclusive,
  // both taken inward to even offsets), with every block free; false when it
  // is too small to hold any string.
  bool Setup(std::uint16_t begin, std::uint16_t end);

  // Room for length characters, owned by the descriptor, which must not own
  // room already: the descriptor's length and text are set, and its text is
  // moved when the space is compacted. A length of 0 takes no room. False
  // when there is no room even after merging free blocks and compacting.
  bool Allocate(StringDescriptor& owner, std::uint16_t length);
  // Allocate, and the room filled with a copy of the text. The text may be
  // part of another string in the space: when making room compacts the space,
  // the copy is taken from where compaction moved it.
  bool AllocateCopy(StringDescriptor& owner, const std::uint8_t* text, std::uint16_t length);
  // Gives back the room of the descriptor and empties it; the room joins the
  // free blocks on either side. A descriptor whose text does not lie in the
  // space is only emptied.
  void Free(StringDescriptor& owner);

  // True when the address lies inside the space.
  bool Contains(const std::uint8_t* address) const;

  // Bytes in all free blocks, their headers included.
  std::uint32_t FreeBytes();

  // Every allocation, free and FreeBytes checks the blocks first and raises
  // ErrorCode 0x9000 when they are inconsistent: when they do not tile the
  // space, or a block in use and its owner do not point at each other, or an
  // owner owns no block.

 private:
  std::uint16_t Word(std::uint32_t offset) const;
  void SetWord(std::uint32_t offset, std::uint32_t value);
  // Checks every block, handing each free one to onFree(offset, size) on
  // the way; false when the blocks are inconsistent.
  template <typename OnFree>
  bool Walk(OnFree&& onFree) const;
  // Room for length characters; source follows its text when compaction
  // moves it.
  bool Reserve(StringDescriptor& owner, std::uint16_t length, const std::uint8_t*& source);
  // AllocateCopy for a space that is not one free block, out of line: its
  // source, which compaction may move, needs a place in memory, which the
  // shortcut's callers then need not make.
  bool AllocateCopyAfterWalk(StringDescriptor& owner, const std::uint8_t* text,
                             std::uint16_t length);
  // Reserve in a space that is one free block without the walk; false, with
  // nothing changed, for any other space.
  bool ReserveInEmptySpace(StringDescriptor& owner, std::uint16_t length, std::uint32_t size);
  bool ReserveAfterWalk(StringDescriptor& owner, std::uint16_t length, std::uint32_t size,
                        const std::uint8_t*& source);
  // Free without the walk for an owner whose text follows the first block's
  // header and reference, where that block is the first of two; false, with
  // nothing changed, for any other space.
  bool FreeOnlyString(StringDescriptor& owner);
  // Free for any owner, the walk included.
  void FreeAnywhere(StringDescriptor& owner);
  void FreeAfterWalk(std::uint32_t offset);
  void Disown(StringDescriptor& owner, std::uint16_t ref);
  // The first free block of at least size bytes after merging the free
  // blocks and, failing that, compacting, or end_.
  std::uint32_t FitAfterTidying(std::uint32_t size, const std::uint8_t*& source);
  std::uint32_t FirstFit(std::uint32_t size) const;
  void Take(StringDescriptor& owner, std::uint16_t length, std::uint32_t size, std::uint32_t offset,
            std::uint16_t ref);
  void MergeFreeBlocks();
  void Compact(const std::uint8_t*& source);
  std::uint16_t RegisterOwner(StringDescriptor& owner);
  // The free reference ref given to the owner, the lowest that may be free.
  void SetOwner(std::uint32_t ref, StringDescriptor& owner);
  // RegisterOwner's look for a free reference from ref on, the one at ref
  // not being free, or a new reference.
  std::uint16_t RegisterOwnerAfter(StringDescriptor& owner, std::uint32_t ref);
  // A new reference, after all others, for the owner.
  void AddReference(StringDescriptor& owner);

  std::uint8_t* data_;
  ErrorSink& errors_;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
  // Owners of the blocks in use, by reference number. A reference that is
  // free names noOwner_, whose text never lies in the space, so the walk
  // needs no separate test for it.
  std::vector<StringDescriptor*> owners_;
  std::uint32_t ownerCount_ = 0;     // the references that are not free
  std::uint32_t lowestFreeRef_ = 0;  // no reference below it is free
  StringDescriptor noOwner_{};
};

}  // namespace valscope
