// Fuzz target: the terminal key decoder over any bytes. The bytes are fed at
// once, byte by byte and in pieces of random size, each time followed by the
// end of the short wait: every way must give the same well-formed key
// records and leave nothing held, so that no sequence is lost or
// duplicated by the way the reads happen to split it. Bytes that begin no
// sequence (no ESC, and no byte from 128 up when the terminal is UTF-8)
// give one key each.
#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "platform/terminal/KeyDecoder.h"
#include "tests/fuzz/FuzzTargets.h"

namespace valscope::fuzz {
namespace {

struct Key {
  std::uint8_t chChar;
  std::uint8_t chScan;
  bool operator==(const Key&) const = default;
};

void Drain(KeyDecoder& decoder, std::vector<Key>& keys) {
  while (const auto key = decoder.Next()) {
    Expect(key->fbStatus == KEY_STATUS_FINAL, "a key record is complete");
    keys.push_back({key->chChar, key->chScan});
  }
}

// Feeds the bytes in the pieces that piece() sizes, then ends the wait.
template <typename PieceSize>
std::vector<Key> Decode(bool utf8, const std::uint8_t* bytes, std::size_t size, PieceSize piece) {
  KeyDecoder decoder(utf8);
  std::vector<Key> keys;
  for (std::size_t at = 0; at < size;) {
    const std::size_t count = std::min(piece(), size - at);
    decoder.Feed(std::span(bytes + at, count));
    Drain(decoder, keys);
    at += count;
  }
  if (decoder.Pending()) {
    decoder.Timeout();
    Drain(decoder, keys);
  }
  Expect(!decoder.Pending(), "nothing is held after the wait has run out");
  return keys;
}

}  // namespace

int FuzzKeyDecoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte is the setting: bit 0 the UTF-8 locale, bit 1 unused
  // (kept so that the corpus keeps its meaning), the rest the seed of the
  // piece sizes.
  const bool utf8 = (data[0] & 0x01) != 0;
  std::minstd_rand random(data[0] >> 2);
  const std::uint8_t* bytes = data + 1;
  const std::size_t count = size - 1;

  const auto atOnce = Decode(utf8, bytes, count, [count] { return count; });
  const auto oneByOne = Decode(utf8, bytes, count, [] { return std::size_t{1}; });
  const auto inPieces = Decode(utf8, bytes, count, [&random] {
    return std::uniform_int_distribution<std::size_t>(1, 8)(random);
  });
  Expect(oneByOne == atOnce, "bytes fed one by one give the keys of bytes fed at once");
  Expect(inPieces == atOnce, "bytes fed in pieces give the keys of bytes fed at once");
  Expect(atOnce.size() <= count, "no byte gives more than one key");
  const bool plain = std::none_of(
      bytes, bytes + count, [utf8](std::uint8_t b) { return b == 0x1B || (utf8 && b >= 0x80); });
  Expect(!plain || atOnce.size() == count, "a byte that begins no sequence is one key");
  return 0;
}

}  // namespace valscope::fuzz
