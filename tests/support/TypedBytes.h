// Text as the bytes that a terminal sends for typed keys, for the decoders
// that take them as they are read; also the text a test writes on the
// screen, as its bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace valscope::test {

inline std::span<const std::uint8_t> TypedBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace valscope::test
