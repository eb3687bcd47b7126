// Shared pieces of the arithmetic and string tests: an error sink that turns a
// raised code into an exception, and a data area with its string space and
// temporaries set up as the frame sets them up.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"
#include "runtime/arith/StringSpace.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/frame/FrameState.h"

namespace valscope::arith_test {

struct Raised {
  std::uint16_t code;
};

class ThrowingSink final : public ErrorSink {
 public:
  [[noreturn]] void Raise(std::uint16_t code) override { throw Raised{code}; }
};

// The code raised by the call, or 0 when it returns normally.
template <typename Call>
std::uint16_t CodeRaisedBy(Call&& call) {
  try {
    call();
  } catch (const Raised& raised) {
    return raised.code;
  }
  return 0;
}

// The tests' string space: from a start of their choosing to the data area's
// end, as the program's.
inline constexpr std::uint16_t kSpaceBegin = 5088;
// The bytes of the whole space: 5088 up to the data area's last even byte.
inline constexpr std::uint32_t kSpaceBytes = STRING_SPACE_END - kSpaceBegin;

// The bytes of the block that holds a string of the length.
constexpr std::uint32_t BlockBytes(std::uint32_t length) {
  return (4 + length + 1) / 2 * 2;
}

inline constexpr Long kLongLowest = std::numeric_limits<Long>::min();
inline constexpr Long kLongHighest = std::numeric_limits<Long>::max();

struct DataArea {
  DataArea() { space.Setup(kSpaceBegin, STRING_SPACE_END); }

  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536);
  ThrowingSink errors;
  StringSpace space{bytes.data(), errors};
  TempStrings temps{space, errors};
};

inline std::string TextOf(const StringDescriptor& s) {
  return s.length == 0 ? std::string() : std::string(s.text, s.text + s.length);
}

}  // namespace valscope::arith_test
