// Copies of a few bytes without a library call: the run time's texts and
// runs are mostly short.
//
// The store rule, which every fast path of the run time keeps: bytes stored
// a few at a time and then read back at once as a wider word make the read
// wait until every one of the narrower stores is done. So a text is made in
// registers and stored whole, a run is copied as the words it is read as,
// and a value is copied by the member of its type that was written, never
// as the whole union right after one member of it was stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace valscope {

// The longest run that CopyShort takes.
constexpr std::size_t kShortCopyMax = 16;

// One word from one place to another.
template <typename Word>
inline void CopyWord(unsigned char* to, const unsigned char* from) {
  Word word;
  std::memcpy(&word, from, sizeof word);
  std::memcpy(to, &word, sizeof word);
}

// Copies up to kShortCopyMax bytes between places that do not overlap, as
// two words that may overlap each other: 8 to 16 bytes two 8-byte words, 4
// to 7 two 4-byte words, 1 to 3 the first, the middle and the last byte.
inline void CopyShort(void* destination, const void* source, std::size_t size) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (size >= 8) {
    CopyWord<std::uint64_t>(to, from);
    CopyWord<std::uint64_t>(to + size - 8, from + size - 8);
  } else if (size >= 4) {
    CopyWord<std::uint32_t>(to, from);
    CopyWord<std::uint32_t>(to + size - 4, from + size - 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// Copies any run between places that do not overlap: a short one without a
// library call, a longer one with memcpy.
inline void CopyBytes(void* destination, const void* source, std::size_t size) {
  if (size > kShortCopyMax) {
    std::memcpy(destination, source, size);
  } else {
    CopyShort(destination, source, size);
  }
}

}  // namespace valscope
