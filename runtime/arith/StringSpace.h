// The string space: the part of the 64 KB data area that holds the text of
// strings, as blocks that are allocated, freed, merged and compacted.
#pragma once

#include <cstdint>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"

namespace valscope {

class StringSpace {
 public:
  // The area from begin to end (offsets into data, end exclusive).
  StringSpace(std::uint8_t* data, ErrorSink& errors);

  // Sets the space up over [begin, end); false when it is too small to hold
  // any string.
  bool Setup(std::uint16_t begin, std::uint16_t end);

  // Room for length characters, owned by the descriptor: the descriptor's
  // text is set, and moved when the space is compacted. False when there is
  // no room even after merging free blocks and compacting.
  bool Allocate(StringDescriptor& owner, std::uint16_t length);
  void Free(StringDescriptor& owner);

  // Bytes free in all blocks. Raises 0x9000 when the blocks are inconsistent.
  std::uint32_t FreeBytes();

 private:
  std::uint8_t* data_;
  ErrorSink& errors_;
  std::uint16_t begin_ = 0;
  std::uint16_t end_ = 0;
};

}  // namespace valscope
