#include "platform/terminal/KeySequenceReader.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace valscope {
namespace {

// A sequence longer than this is no key: it is dropped up to its final byte.
constexpr std::size_t kMaxSequence = 32;

using Kind = KeyToken::Kind;

KeyToken Token(Kind kind, char32_t code, bool alt = false) {
  KeyToken token;
  token.kind = kind;
  token.code = code;
  token.alt = alt;
  return token;
}

SequenceParams ParseParams(std::string_view text) {
  SequenceParams p;
  if (text.empty()) return p;
  p.count = 1;
  unsigned field = 0;
  for (const char c : text) {
    const std::size_t index = p.count - 1;
    if (c >= '0' && c <= '9') {
      if (index >= SequenceParams::kKept || field > 1) continue;
      unsigned& number = field == 0 ? p.value[index] : p.sub[index];
      if (number < 0x1000000) number = number * 10 + static_cast<unsigned>(c - '0');
    } else if (c == ';') {
      ++p.count;
      field = 0;
    } else if (c == ':') {
      ++field;
    } else {
      p.valid = false;
    }
  }
  return p;
}

// A 1-based number of a report, 0-based here (a 0 counts as 1).
std::uint16_t ReportNumber(unsigned value) {
  return static_cast<std::uint16_t>(std::clamp(value, 1u, 65535u) - 1);
}

// "ESC [ row ; column R", the answer to the cursor position question.
// Each number has 1 to 5 digits.
std::optional<CursorPosition> CursorReportOf(std::string_view text, char final) {
  const std::size_t separator = text.find(';');
  if (final != 'R' || separator == std::string_view::npos ||
      text.find_first_not_of("0123456789;") != std::string_view::npos)
    return std::nullopt;
  const std::size_t rowDigits = separator;
  const std::size_t columnDigits = text.size() - separator - 1;
  if (rowDigits < 1 || rowDigits > 5 || columnDigits < 1 || columnDigits > 5) return std::nullopt;
  const SequenceParams p = ParseParams(text);
  if (p.count != 2) return std::nullopt;
  return CursorPosition{ReportNumber(p.value[0]), ReportNumber(p.value[1])};
}

// "CSI ? flags u" answers the question for the keyboard enhancement, "CSI ?
// attributes c" the one for the primary device attributes.
bool IsQueryAnswer(std::string_view text, char final) {
  if ((final != 'u' && final != 'c') || text.empty() || text[0] != '?') return false;
  return text.find_first_not_of("0123456789;", 1) == std::string_view::npos;
}

unsigned At(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool IsFinal(unsigned c, bool csi) {
  return (c >= 0x40 && c <= 0x7E) || (csi && c == '$');
}

// What one step did with the front of the held bytes.
struct Step {
  std::size_t used = 0;   // bytes taken
  bool needMore = false;  // the bytes may begin a longer unit: wait for more
  bool overlong = false;  // a sequence grew too long: drop it up to its final byte
  std::optional<KeyToken> token;
  char answer = 0;          // the final byte of a terminal's answer to a question, else 0
  CursorPosition position;  // with the answer 'R'
};

Step Done(std::size_t used, std::optional<KeyToken> token = std::nullopt) {
  Step step;
  step.used = used;
  step.token = token;
  return step;
}

Step NeedMore() {
  Step step;
  step.needMore = true;
  return step;
}

Step Answer(std::size_t used, char final) {
  Step step = Done(used);
  step.answer = final;
  return step;
}

// A CSI or SS3 sequence whose ESC stands at intro; alt when an ESC came
// before it (rxvt's Alt with the cursor keys).
Step ReadSequence(std::string_view s, std::size_t intro, bool atTimeout, bool alt,
                  bool cursorReportExpected) {
  const unsigned introducer = At(s, intro + 1);
  const bool csi = introducer == '[';
  const std::size_t body = intro + 2;
  if (csi && body < s.size() && s[body] == '[') {  // Linux console: CSI [ final
    if (body + 1 >= s.size()) return atTimeout ? Done(s.size()) : NeedMore();
    const unsigned c = At(s, body + 1);
    if (!IsFinal(c, false)) return Done(body + 1);
    return Done(body + 2, Token(Kind::kConsoleFunction, c, alt));
  }
  std::size_t i = body;
  while (i < s.size() && At(s, i) >= 0x20 && At(s, i) <= 0x3F && !IsFinal(At(s, i), csi)) {
    ++i;
    if (i - intro > kMaxSequence) {
      Step step = Done(i);
      step.overlong = true;
      return step;
    }
  }
  if (i == s.size() && !atTimeout) return NeedMore();
  if (i == s.size() || !IsFinal(At(s, i), csi)) {
    // Cut short by the wait or by a byte that belongs to no sequence: ESC with
    // only its introducer is Alt with that byte, anything longer is dropped.
    return Done(i, i == body ? std::optional(Token(Kind::kAlt, introducer)) : std::nullopt);
  }
  const std::string_view text = s.substr(body, i - body);
  const char final = s[i];
  if (csi && !alt && IsQueryAnswer(text, final)) return Answer(i + 1, final);
  if (csi && !alt && cursorReportExpected) {
    if (const std::optional<CursorPosition> position = CursorReportOf(text, final)) {
      Step step = Answer(i + 1, final);
      step.position = *position;
      return step;
    }
  }
  KeyToken token = Token(csi ? Kind::kCsi : Kind::kSs3, At(s, i), alt);
  token.params = ParseParams(text);
  return Done(i + 1, token);
}

Step ReadEscape(std::string_view s, bool atTimeout, bool cursorReportExpected) {
  const KeyToken esc = Token(Kind::kByte, kEscapeByte);
  if (s.size() < 2) return atTimeout ? Done(1, esc) : NeedMore();
  const unsigned b = At(s, 1);
  if (b == '[' || b == 'O') return ReadSequence(s, 0, atTimeout, false, cursorReportExpected);
  if (b == kEscapeByte) {
    if (s.size() < 3) return atTimeout ? Done(1, esc) : NeedMore();
    if (s[2] == '[' && cursorReportExpected) {
      // Esc typed just before the answer: the Esc key, then the answer.
      const Step inner = ReadSequence(s, 1, atTimeout, false, true);
      if (inner.needMore) return inner;
      if (inner.answer == 'R') return Done(1, esc);
    }
    if (s[2] == '[' || s[2] == 'O') return ReadSequence(s, 1, atTimeout, true, false);
    return Done(1, esc);
  }
  if (b < 0x80) return Done(2, Token(Kind::kAlt, b));
  return Done(1, esc);  // Esc, then a character from 128 up
}

Step ReadUtf8(std::string_view s, bool atTimeout) {
  const unsigned lead = At(s, 0);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return Done(1);  // a stray continuation byte or no lead byte at all
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return atTimeout ? Done(i) : NeedMore();
    const unsigned c = At(s, i);
    if ((c & 0xC0) != 0x80) return Done(i);  // cut short: the byte starts afresh
    code = (code << 6) | (c & 0x3F);
  }
  static const char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF) return Done(length);  // over-long form
  return Done(length, Token(Kind::kCharacter, code));
}

// The longest of the terminal's own key sequences at the front of the held
// bytes; NeedMore when the bytes may still become one.
Step ReadTerminalKey(const std::vector<TerminalKeySequence>& keys, std::string_view held,
                     bool atTimeout) {
  Step best;
  bool prefix = false;
  for (const TerminalKeySequence& key : keys) {
    const std::string_view sequence = key.bytes;
    if (held.starts_with(sequence)) {
      if (sequence.size() > best.used) {
        KeyToken token = Token(Kind::kTerminalKey, 0);
        token.key = key.capability.key;
        best = Done(sequence.size(), token);
      }
    } else if (sequence.starts_with(held)) {
      prefix = true;
    }
  }
  if (best.used == 0 && prefix && !atTimeout) return NeedMore();
  return best;
}

}  // namespace

void KeySequenceReader::UseTerminalKeys(const std::vector<TerminalKeySequence>& sequences) {
  terminalKeys_.clear();
  std::copy_if(sequences.begin(), sequences.end(), std::back_inserter(terminalKeys_),
               [](const TerminalKeySequence& key) { return IsKeySequence(key.bytes); });
}

void KeySequenceReader::Feed(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  held_.append(bytes.begin(), bytes.end());
  Read(false);
}

std::optional<KeyToken> KeySequenceReader::Next() {
  if (ready_.empty()) return std::nullopt;
  const KeyToken token = ready_.front();
  ready_.pop_front();
  return token;
}

void KeySequenceReader::Discard() {
  held_.clear();
  ready_.clear();
  skipping_ = false;
}

void KeySequenceReader::Timeout() {
  Read(true);
  skipping_ = false;
}

void KeySequenceReader::TakeAnswer(char answer, CursorPosition position) {
  switch (answer) {
    case 'c':
      answers_.deviceAttributes = true;
      break;
    case 'u':
      answers_.enhancement = true;
      break;
    case 'R':
      cursorReportSeen_ = true;
      // Only the last question's report is kept: an earlier one was given up.
      if (--cursorReportsOutstanding_ == 0) cursorReport_ = position;
      break;
    default:
      break;
  }
}

void KeySequenceReader::Read(bool atTimeout) {
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(at);
    if (skipping_) {
      // The tail of an over-long sequence: its parameters and its final byte.
      const unsigned c = At(rest, 0);
      if (c >= 0x20 && c <= 0x7E) ++at;
      if (c < 0x20 || c >= 0x40) skipping_ = false;
      continue;
    }
    Step step;
    const unsigned b = At(rest, 0);
    if (b == kEscapeByte) {
      step = ReadEscape(rest, atTimeout, CursorReportOutstanding());
      if (step.answer == 0) {
        // The terminal's own key sequences come before the common families.
        const Step own = ReadTerminalKey(terminalKeys_, rest, atTimeout);
        if (own.token || own.needMore) step = own;
      }
    } else if (b < 0x80 || !utf8_) {
      step = Done(1, Token(Kind::kByte, b));
    } else {
      step = ReadUtf8(rest, atTimeout);
    }
    if (step.needMore) break;
    at += step.used;
    skipping_ = step.overlong;
    if (step.token) ready_.push_back(*step.token);
    TakeAnswer(step.answer, step.position);
  }
  held_.erase(0, at);
}

}  // namespace valscope
