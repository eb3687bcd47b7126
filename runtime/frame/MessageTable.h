// The message table and the rule that turns a run-time code into its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace valscope {

// The ErrorCodes that have a two-digit text.
bool HasErrorNumberText(std::uint8_t code);

// The text of a message id, or nothing when the table has no such entry.
std::optional<std::string_view> MessageText(std::uint16_t id);

// The text of any code: "Error NN occurred", a message, "Unprintable error"
// or "Internal error".
std::string ErrorText(std::uint16_t code);

}  // namespace valscope
