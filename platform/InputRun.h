// How much a read of redirected standard input hands out: a run of text that
// ends after its first control character (a byte below 32) at the latest. A
// reader that stops only at a control character (a line end, a break) has
// then used every byte it was given, so nothing is taken from the input that
// it does not use, while text still comes many bytes a read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace valscope {

inline std::size_t InputRunLength(const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] < 0x20) return i + 1;
  }
  return count;
}

}  // namespace valscope
