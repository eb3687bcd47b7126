// Shared pieces of the arithmetic and string tests: an error sink that turns a
// raised code into an exception, and a data area with its string space and
// temporaries set up as the frame sets them up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/ErrorSink.h"
#include "runtime/Types.h"
#include "runtime/arith/StringSpace.h"
#include "runtime/arith/TempStrings.h"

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

inline constexpr std::uint16_t SPACE_BEGIN = 5088;
inline constexpr std::uint16_t SPACE_END = 65534;

struct DataArea {
  DataArea() { space.Setup(SPACE_BEGIN, SPACE_END); }

  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(65536);
  ThrowingSink errors;
  StringSpace space{bytes.data(), errors};
  TempStrings temps{space, errors};
};

inline std::string TextOf(const StringDescriptor& s) {
  return s.length == 0 ? std::string() : std::string(s.text, s.text + s.length);
}

}  // namespace valscope::arith_test
