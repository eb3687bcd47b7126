#include "runtime/arith/HexText.h"

#include <array>
#include <cstdint>

namespace valscope {

namespace {

// The digits of the 32-bit pattern in a power-of-two radix of bitsPerDigit
// bits, assembled from the right in a work area and copied into a temporary.
const StringDescriptor* DigitText(Long value, unsigned bitsPerDigit, TempStrings& temps) {
  static const char DIGITS[] = "0123456789ABCDEF";
  const std::uint32_t mask = (1u << bitsPerDigit) - 1u;
  std::array<std::uint8_t, 32> work{};
  std::size_t first = work.size();
  auto rest = static_cast<std::uint32_t>(value);
  do {
    work[--first] = static_cast<std::uint8_t>(DIGITS[rest & mask]);
    rest >>= bitsPerDigit;
  } while (rest != 0);
  return temps.Create(work.data() + first, static_cast<std::uint16_t>(work.size() - first));
}

}  // namespace

const StringDescriptor* HexText(Long value, TempStrings& temps) {
  return DigitText(value, 4, temps);
}

const StringDescriptor* OctText(Long value, TempStrings& temps) {
  return DigitText(value, 3, temps);
}

}  // namespace valscope
