#include "runtime/frame/MessageTable.h"

#include <cstring>

#include "runtime/Types.h"

namespace valscope {
namespace {

// "<<FMSG>>", then entries of a little-endian id and a NUL-terminated text,
// ended by the id 0xFFFF.
// clang-format off
constexpr char kMessageBlock[] =
    "<<FMSG>>"
    "\x00\x80" "Redo from start\0"
    "\x01\x80" "Bytes free\r\0"
    "\x06\x80" "Random-number seed (-32768 to 32767)\0"
    "\x07\x80" "Hit any key to return to system\0"
    "\x08\x80" " in \0"
    "\x09\x80" " of \0"
    "\x0A\x80" "line \0"
    "\x0B\x80" "module \0"
    "\x0C\x80" " at address \0"
    "\x0D\x80" "*Break*\0"
    "\x0E\x80" "Error 00 occurred\0"
    "\x0F\x80" "Unprintable error\0"
    "\x10\x80" "Internal error\0"
    "\xFF\xFF";
// clang-format on

constexpr std::uint8_t kErrorCodeTable[] = {
    2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14, 16, 19, 20, 24, 25, 27, 39, 40, 50, 51, 52,
    53, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 0xFF};

}  // namespace

bool HasErrorNumberText(std::uint8_t code) {
  for (std::uint8_t entry : kErrorCodeTable) {
    if (entry == 0xFF) break;
    if (entry == code) return true;
  }
  return false;
}

std::optional<std::string_view> MessageText(std::uint16_t id) {
  const char* p = kMessageBlock + 8;
  for (;;) {
    const auto entry = static_cast<std::uint16_t>(static_cast<std::uint8_t>(p[0]) |
                                                  (static_cast<std::uint8_t>(p[1]) << 8));
    if (entry == 0xFFFF) return std::nullopt;
    const char* text = p + 2;
    const std::size_t length = std::strlen(text);
    if (entry == id) return std::string_view(text, length);
    p = text + length + 1;
  }
}

std::string ErrorText(std::uint16_t code) {
  if (code >= 0x9000) return std::string(*MessageText(MSG_INTERNAL_ERROR));
  if (code >= 0x8000) return std::string(MessageText(code).value_or(*MessageText(MSG_UNPRINTABLE)));
  const auto low = static_cast<std::uint8_t>(code & 0xFF);
  if (!HasErrorNumberText(low)) return std::string(*MessageText(MSG_UNPRINTABLE));
  std::string text(*MessageText(MSG_ERROR_NN));
  const std::size_t digits = text.find("00");
  text[digits] = static_cast<char>('0' + low / 10 % 10);
  text[digits + 1] = static_cast<char>('0' + low % 10);
  return text;
}

}  // namespace valscope
