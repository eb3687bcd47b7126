// What a program sends to a terminal, taken apart: its escape sequences, its
// text without them, and a printable form for failure messages.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace valscope::test {

// Where the escape sequence that begins at `at` ends (one past its final
// byte): CSI with its parameters, or ESC with its intermediate bytes and the
// final one.
inline std::size_t EndOfSequence(const std::string& bytes, std::size_t at) {
  std::size_t end = at + 1;
  if (end < bytes.size() && bytes[end] == '[') {
    ++end;
    while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
  } else {
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
  }
  return std::min(end + 1, bytes.size());
}

inline std::vector<std::string> EscapeSequences(const std::string& bytes) {
  std::vector<std::string> found;
  for (std::size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at)) {
    const std::size_t end = EndOfSequence(bytes, at);
    found.push_back(bytes.substr(at, end - at));
    at = end;
  }
  return found;
}

// The bytes with every escape sequence taken out.
inline std::string WithoutSequences(const std::string& bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    if (bytes[at] == '\x1b') {
      at = EndOfSequence(bytes, at);
    } else {
      text += bytes[at++];
    }
  }
  return text;
}

// ESC as \e and the other control bytes as \xNN.
inline std::string Printable(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == 0x1b) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    } else {
      out += byte;
    }
  }
  return out;
}

}  // namespace valscope::test
