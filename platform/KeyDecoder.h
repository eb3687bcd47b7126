// Turns the bytes that a terminal sends for its keys into the key records of
// a PC keyboard: characters with their scan codes, extended keys as chChar
// 0xE0 or 0 with the scan code of the key, Alt combinations as chChar 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/Os2Services.h"

namespace valscope {

constexpr std::uint8_t KEY_STATUS_FINAL = 0x40;  // fbStatus of a complete key

class KeyDecoder {
 public:
  // Whether the terminal's locale is UTF-8: typed UTF-8 text then arrives as
  // its code page 437 characters (others are dropped).
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Bytes read from the terminal, in the order they came.
  void Feed(const std::uint8_t* bytes, std::size_t count);
  // The next complete key record, if the bytes fed so far hold one.
  std::optional<KBDKEYINFO> Next();
  // True when bytes are held that may still begin a longer sequence (a lone
  // ESC, the start of a CSI sequence, a partial UTF-8 character).
  bool Pending() const;
  // No further byte came within the short wait: a held ESC alone becomes the
  // Esc key, an incomplete sequence is dropped whole.
  void Timeout();
  // With the progressive keyboard enhancement on, ESC is sent as CSI 27 u, so
  // a lone ESC byte needs no wait to be told apart.
  void SetEnhanced(bool enhanced) { enhanced_ = enhanced; }

 private:
  bool utf8_;
  bool enhanced_ = false;
  std::string held_;
  std::deque<KBDKEYINFO> ready_;
};

}  // namespace valscope
