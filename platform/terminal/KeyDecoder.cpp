/*
 * Passes over reader tokens that have no PC key, so an empty result means the tokens ran out.
 */
#include "platform/terminal/KeyDecoder.h"

#include "platform/terminal/PcKeyMap.h"

namespace valscope {

std::optional<KBDKEYINFO> KeyDecoder::Next() {
  while (const std::optional<KeyToken> token = reader_.Next()) {
    if (const std::optional<KBDKEYINFO> key = PcKeyOf(*token)) return key;
  }
  return std::nullopt;
}

}  // namespace valscope
