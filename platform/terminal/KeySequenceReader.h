// Splits the bytes that a terminal sends for its keys into what they are
// made of: single bytes, UTF-8 characters, ESC with one byte (Alt), CSI and
// SS3 sequences with their parameters and final byte, the Linux console's
// "CSI [ final", and the terminal's own key sequences of its terminfo entry.
// What the keys mean is left to the PC key map. The answers to the
// program's questions are taken out on the way: a cursor position report is
// an answer only while a question for it is outstanding, otherwise it is the
// sequence that the key with the same bytes sends. A sequence longer than
// any key is dropped whole, up to its final byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/TerminalKeys.h"

namespace valscope {

// The terminal's answers found among the typed bytes.
struct TerminalAnswers {
  bool deviceAttributes = false;  // CSI ? ... c: every earlier answer has come
  bool enhancement = false;       // CSI ? flags u: the keyboard enhancement is offered
  bool operator==(const TerminalAnswers&) const = default;
};

// A cursor position report, 0-based.
struct CursorPosition {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  bool operator==(const CursorPosition&) const = default;
};

// The parameters of a CSI or SS3 sequence: numbers separated by ";", each
// possibly with ":" sub-fields, of which the first two are kept.
struct SequenceParams {
  static constexpr std::size_t kKept = 4;
  std::array<unsigned, kKept> value{};  // 0 when empty
  std::array<unsigned, kKept> sub{};    // the sub-field after the first ":"
  std::size_t count = 0;
  bool valid = true;  // false with private markers or intermediate bytes
  bool operator==(const SequenceParams&) const = default;
};

// One unit of what the terminal sent.
struct KeyToken {
  enum class Kind : std::uint8_t {
    // code: a byte below 128 (ESC too), or any byte where the terminal is
    // not UTF-8.
    kByte,
    kCharacter,        // code: the code point of a UTF-8 character
    kAlt,              // code: the byte below 128 that came after an ESC
    kCsi,              // code: the final byte of ESC [ parameters final
    kSs3,              // code: the final byte of ESC O parameters final
    kConsoleFunction,  // code: the final byte of the Linux console's ESC [ [ final
    kTerminalKey,      // key: one of the sequences of the terminal's own entry
  };
  Kind kind = Kind::kByte;
  char32_t code = 0;
  bool alt = false;  // kCsi, kSs3, kConsoleFunction: an ESC came before the sequence
  SequenceParams params;
  TerminalKey key{};
  bool operator==(const KeyToken&) const = default;
};

class KeySequenceReader {
 public:
  // Whether the terminal's locale is UTF-8: bytes from 128 up then make
  // UTF-8 characters (malformed ones are dropped). Otherwise each is a byte.
  explicit KeySequenceReader(bool utf8) : utf8_(utf8) {}

  // The terminal's own key sequences, each with its key: they are read
  // whole, as that key, before the common families. Bytes that are no key
  // sequence (not ESC and more) are left to the common families.
  void UseTerminalKeys(const std::vector<TerminalKeySequence>& sequences);

  // Bytes read from the terminal, in the order they came.
  void Feed(std::span<const std::uint8_t> bytes);
  // The next complete unit, if the bytes fed so far hold one.
  std::optional<KeyToken> Next();
  // True when bytes are held that may still begin a longer sequence (a lone
  // ESC, the start of a CSI sequence, a partial UTF-8 character).
  bool Pending() const { return !held_.empty() || skipping_; }
  // No further byte came within the short wait: a held ESC alone is a byte,
  // ESC with only "[" or "O" after it is Alt with that byte, and any other
  // incomplete sequence is dropped whole.
  void Timeout();
  // Drops the held bytes and the units not yet taken; the outstanding
  // questions stay.
  void Discard();

  // A question for the cursor position has gone out: its answer is the
  // report that comes after those of the questions still outstanding,
  // whenever it comes. The report of an earlier question, come or to come,
  // is that question's and is dropped: it tells where the cursor was then.
  void ExpectCursorReport() {
    ++cursorReportsOutstanding_;
    cursorReport_.reset();
  }
  bool CursorReportOutstanding() const { return cursorReportsOutstanding_ > 0; }
  // Whether any cursor report has come as an answer, in time or late.
  bool CursorReportSeen() const { return cursorReportSeen_; }
  // The answer to the last cursor position question, once it has come.
  std::optional<CursorPosition> TakeCursorReport() { return std::exchange(cursorReport_, {}); }

  // The answers seen since the last ForgetAnswers.
  const TerminalAnswers& Answers() const { return answers_; }
  void ForgetAnswers() { answers_ = {}; }

 private:
  // Splits the held bytes as far as they are complete; with atTimeout,
  // nothing more will come for what is held.
  void Read(bool atTimeout);
  // An answer to one of the questions: 'c', 'u' or 'R' (with the position).
  void TakeAnswer(char answer, CursorPosition position);

  bool utf8_;
  bool skipping_ = false;  // the rest of an over-long sequence is being dropped
  std::string held_;
  std::deque<KeyToken> ready_;
  TerminalAnswers answers_;
  int cursorReportsOutstanding_ = 0;
  bool cursorReportSeen_ = false;
  std::optional<CursorPosition> cursorReport_;
  std::vector<TerminalKeySequence> terminalKeys_;
};

}  // namespace valscope
