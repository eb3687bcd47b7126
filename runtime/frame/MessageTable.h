// The message table and the rule that turns a run-time code into its text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/Types.h"

namespace valscope {

struct MessageEntry {
  MessageId id;
  std::string_view name;  // the MessageId's name, MSG_...
  std::string_view text;
};

// The messages in table order.
inline constexpr std::array kMessages = {
#define VALSCOPE_MESSAGE_ENTRY(name, id, text) MessageEntry{name, #name, text},
    VALSCOPE_MESSAGES(VALSCOPE_MESSAGE_ENTRY)
#undef VALSCOPE_MESSAGE_ENTRY
};

// The message table as the run time reads it: "<<FMSG>>", then per message a
// little-endian id and its NUL-terminated text, ended by the id 0xFFFF.
std::span<const std::uint8_t> MessageBlock();

// The ErrorCodes that have a two-digit text, as a byte list ended by 0xFF.
std::span<const std::uint8_t> ErrorCodeTable();

// True when the ErrorCode has a two-digit text.
bool HasErrorNumberText(std::uint8_t code);

// The text of a message id, or nothing when the table has no such entry.
std::optional<std::string_view> MessageText(std::uint16_t id);

// The text of any code: "Error NN occurred", a message, "Unprintable error"
// or "Internal error".
std::string ErrorText(std::uint16_t code);

}  // namespace valscope
