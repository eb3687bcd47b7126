// A constant text kept in whole aligned 16-byte words: its bytes, then zero
// bytes up to the end of its last word. A padded run read from its start
// (base/PaddedRun.h) lies in the text itself, and since the text starts on
// a 16-byte boundary the compiler sees that the read stays in the page of
// the first byte, so the page test folds away for such a constant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/PaddedRun.h"

namespace valscope {

template <std::size_t N>
struct PaddedText {
  // The text's length, without the literal's zero byte.
  static constexpr std::size_t kLength = N - 1;
  // Whole words, at least one, with room for every byte of the text.
  static constexpr std::size_t kSize = (N + kPaddedRunMax - 1) / kPaddedRunMax * kPaddedRunMax;

  // From a string literal, at compile time (the form a template argument
  // takes: kText<"...">).
  consteval PaddedText(const char (&text)[N]) {
    for (std::size_t i = 0; i < kLength; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
  }

  alignas(kPaddedRunMax) std::uint8_t bytes[kSize] = {};
};

}  // namespace valscope
