/*
 * Keys are made by table lookup: ByteKeyReader queues the raw bytes, and Next converts them one at
 * a time in the order fed. The table is built on the first lookup and only read after that.
 */
#include "platform/ByteKeys.h"

#include <array>
#include <string_view>

#include "platform/KeyDecoder.h"

namespace valscope {
namespace {

const std::array<std::uint8_t, 128>& ScanCodes() {
  static const std::array<std::uint8_t, 128> table = [] {
    std::array<std::uint8_t, 128> codes{};
    struct KeyRow {
      std::uint8_t firstScan;
      std::string_view plain;
      std::string_view shifted;
    };
    // Scan codes rise by one along a row, and plain[i] and shifted[i] share a key, so both strings
    // must be equally long. 'e' and 'E' at index 2 give 0x10 + 2 = 0x12.
    static const KeyRow rows[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    for (const KeyRow& row : rows) {
      for (std::size_t i = 0; i < row.plain.size(); ++i) {
        const auto scan = static_cast<std::uint8_t>(row.firstScan + i);
        codes[static_cast<std::uint8_t>(row.plain[i])] = scan;
        codes[static_cast<std::uint8_t>(row.shifted[i])] = scan;
      }
    }
    codes[' '] = 0x39;
    // Ctrl with a letter gives the letter's position in the alphabet.
    for (std::uint8_t ctrl = 1; ctrl <= 26; ++ctrl) codes[ctrl] = codes['a' + ctrl - 1];
    codes[8] = 0x0E;    // Backspace
    codes[9] = 0x0F;    // Tab
    codes[13] = 0x1C;   // Enter
    codes[27] = 0x01;   // Esc
    codes[28] = 0x2B;   // Ctrl+backslash
    codes[29] = 0x1B;   // Ctrl+]
    codes[30] = 0x07;   // Ctrl+6
    codes[31] = 0x0C;   // Ctrl+-
    codes[0] = 0x03;    // Ctrl+2
    codes[127] = 0x0E;  // Backspace as most terminals send it
    return codes;
  }();
  return table;
}

}  // namespace

KBDKEYINFO KeyFromByte(std::uint8_t byte) {
  KBDKEYINFO key;
  key.chChar = byte == 127 ? 8 : byte;
  // The table ends at 127, so the test also keeps the index in range.
  key.chScan = byte < 128 ? ScanCodes()[byte] : 0;
  key.fbStatus = KEY_STATUS_FINAL;
  return key;
}

std::optional<KBDKEYINFO> ByteKeyReader::Next() {
  if (bytes_.empty()) return std::nullopt;
  const std::uint8_t byte = bytes_.front();
  bytes_.pop_front();
  return KeyFromByte(byte);
}

}  // namespace valscope
