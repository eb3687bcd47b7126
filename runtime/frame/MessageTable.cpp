/*
 * Packs the messages into one byte block at compile time and turns run-time codes into text by
 * searching that block. ErrorText takes one of three routes by the code's range: a fixed
 * internal-error text, a lookup by id, or a two-digit number patched into a template. The
 * static_assert guards what the search relies on, unique ids and texts without a NUL.
 */
#include "runtime/frame/MessageTable.h"

#include <cstddef>
#include <cstring>

namespace valscope {
namespace {

constexpr std::string_view MESSAGE_BLOCK_START = "<<FMSG>>";
constexpr std::uint16_t MESSAGE_BLOCK_END = 0xFFFF;

constexpr std::size_t MessageBlockSize() {
  // The start mark and the two-byte end id, then for each message its id, text and NUL; this has
  // to count exactly the bytes that BuildMessageBlock puts.
  std::size_t size = MESSAGE_BLOCK_START.size() + 2;
  for (const MessageEntry& message : kMessages) size += 2 + message.text.size() + 1;
  return size;
}

// Every id is a MessageId, each stands once, and no text holds the NUL that
// ends it.
constexpr bool MessagesFitTheBlock() {
  for (std::size_t i = 0; i < kMessages.size(); ++i) {
    if (kMessages[i].id < ERR_FIRST_MESSAGE_ID || kMessages[i].id > ERR_LAST_MESSAGE_ID)
      return false;
    if (kMessages[i].text.find('\0') != std::string_view::npos) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kMessages[j].id == kMessages[i].id) return false;
    }
  }
  return true;
}
static_assert(MessagesFitTheBlock());

constexpr std::array<std::uint8_t, MessageBlockSize()> BuildMessageBlock() {
  std::array<std::uint8_t, MessageBlockSize()> block{};
  std::size_t at = 0;
  const auto put = [&](std::uint8_t byte) { block[at++] = byte; };
  const auto putId = [&](std::uint16_t id) {
    put(static_cast<std::uint8_t>(id & 0xFF));
    put(static_cast<std::uint8_t>(id >> 8));
  };
  for (const char c : MESSAGE_BLOCK_START) put(static_cast<std::uint8_t>(c));
  for (const MessageEntry& message : kMessages) {
    putId(message.id);
    for (const char c : message.text) put(static_cast<std::uint8_t>(c));
    put(0);
  }
  putId(MESSAGE_BLOCK_END);
  return block;
}

constexpr std::array kMessageBlock = BuildMessageBlock();

constexpr std::uint8_t kErrorCodeTable[] = {
    2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14, 16, 19, 20, 24, 25, 27, 39, 40, 50, 51, 52,
    53, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 0xFF};

}  // namespace

std::span<const std::uint8_t> MessageBlock() {
  return kMessageBlock;
}

std::span<const std::uint8_t> ErrorCodeTable() {
  return kErrorCodeTable;
}

bool HasErrorNumberText(std::uint8_t code) {
  for (std::uint8_t entry : kErrorCodeTable) {
    // Tested before the comparison, so the end mark 0xFF is never found as a code.
    if (entry == 0xFF) break;
    if (entry == code) return true;
  }
  return false;
}

std::optional<std::string_view> MessageText(std::uint16_t id) {
  const auto* p = kMessageBlock.data() + MESSAGE_BLOCK_START.size();
  for (;;) {
    const auto entry = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    if (entry == MESSAGE_BLOCK_END) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(p + 2);
    const std::size_t length = std::strlen(text);
    // The view points into the static block, so it stays valid for the whole run.
    if (entry == id) return std::string_view(text, length);
    // Skips the id, the text and its NUL: a text of five characters moves p by eight bytes.
    p += 2 + length + 1;
  }
}

std::string ErrorText(std::uint16_t code) {
  if (code >= ERR_FIRST_INTERNAL) return std::string(*MessageText(MSG_INTERNAL_ERROR));
  if (code >= ERR_FIRST_MESSAGE_ID)
    return std::string(MessageText(code).value_or(*MessageText(MSG_UNPRINTABLE)));
  // Only the low byte counts from here on, so codes that differ just in the high byte share a
  // text.
  const auto low = static_cast<std::uint8_t>(code & 0xFF);
  if (!HasErrorNumberText(low)) return std::string(*MessageText(MSG_UNPRINTABLE));
  std::string text(*MessageText(MSG_ERROR_NN));
  const std::size_t digits = text.find("00");
  // Overwrites the "00" in the copied template, with a leading zero for small codes: 5 gives "05",
  // 76 gives "76".
  text[digits] = static_cast<char>('0' + low / 10 % 10);
  text[digits + 1] = static_cast<char>('0' + low % 10);
  return text;
}

}  // namespace valscope
