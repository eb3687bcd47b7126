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

  // Sets the space up over [begin, end) (offsets into data, end exclusive,
  // both taken inward to even offsets), with every block free; false when it
  // is too small to hold any string.
  bool Setup(std::uint16_t begin, std::uint16_t end);

  // Room for length characters, owned by the descriptor, which must not own
  // room already: the descriptor's length and text are set, and its text is
  // moved when the space is compacted. A length of 0 takes no room. False
  // when there is no room even after merging free blocks and compacting.
  bool Allocate(StringDescriptor& owner, std::uint16_t length);
  // Gives back the room of the descriptor and empties it. A descriptor whose
  // text does not lie in the space is only emptied.
  void Free(StringDescriptor& owner);

  // True when the address lies inside the space.
  bool Contains(const std::uint8_t* address) const;

  // Bytes in all free blocks, their headers included.
  std::uint32_t FreeBytes();

  // Every allocation, free and FreeBytes checks the blocks first and raises
  // ErrorCode 0x9000 when they are inconsistent.

 private:
  std::uint16_t Word(std::uint32_t offset) const;
  void SetWord(std::uint32_t offset, std::uint32_t value);
  bool BlocksConsistent() const;
  // Raises ErrorCode 0x9000 when the blocks are not consistent.
  void CheckBlocks();
  bool TakeFirstFit(StringDescriptor& owner, std::uint16_t length, std::uint32_t size);
  void MergeFreeBlocks();
  void Compact();
  std::uint16_t RegisterOwner(StringDescriptor& owner);

  std::uint8_t* data_;
  ErrorSink& errors_;
  std::uint32_t begin_ = 0;
  std::uint32_t end_ = 0;
  // Owners of the blocks in use, by reference number; empty entries are free.
  std::vector<StringDescriptor*> owners_;
  std::size_t ownerCount_ = 0;  // the entries that are not empty
};

}  // namespace valscope
