// Turns the bytes that a terminal sends for its keys into the key records of
// a PC keyboard: characters with their scan codes, extended keys as chChar 0
// with the scan code of the key (so that every character of code page 437,
// 0xE0 and 0xF0 included, arrives as that character), Alt combinations as
// chChar 0 with the key's scan code.
//
// Understood: the sequences of the terminal's own terminfo entry (its key
// capabilities), and beside them the common families: xterm and its
// descendants (CSI and SS3 forms with the ";2" to ";8" modifier parameters,
// modifyOtherKeys), VT220 "CSI n ~", rxvt ("^", "$" and "@" modifier finals,
// "CSI a" and "SS3 a" arrows), the Linux console ("CSI [ A" function keys),
// screen and tmux, and the progressive keyboard enhancement ("CSI code ;
// modifiers u"). The keypad is decoded as the terminal sends it in the mode
// the program leaves it in (numeric, not application). Sequences that are
// not keys (unknown or malformed ones) are dropped whole. The answers to the
// program's questions are taken out on the way: a cursor position report is
// an answer only while a question for it is outstanding, otherwise it is the
// key that sends the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/KeyCodes.h"
#include "platform/Os2Services.h"

namespace valscope {

// The terminal's answers found among the typed bytes.
struct TerminalAnswers {
  bool deviceAttributes = false;  // CSI ? ... c: every earlier answer has come
  bool enhancement = false;       // CSI ? flags u: the keyboard enhancement is offered
};

// A cursor position report, 0-based.
struct CursorPosition {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
};

class KeyDecoder {
 public:
  // Whether the terminal's locale is UTF-8: typed UTF-8 text then arrives as
  // its code page 437 characters (others are dropped). Otherwise every byte
  // from 128 up arrives as that character.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // The key capabilities of the terminal's entry (name and sequence); those
  // that name a PC key are decoded as that key before the common families.
  void UseTerminalKeys(const std::vector<std::pair<std::string, std::string>>& capabilities);
  // The PC key that a key capability names, if it names one.
  static std::optional<KBDKEYINFO> KeyOfCapability(const std::string& name);

  // Bytes read from the terminal, in the order they came.
  void Feed(const std::uint8_t* bytes, std::size_t count);
  // The next complete key record, if the bytes fed so far hold one.
  std::optional<KBDKEYINFO> Next();
  // True when bytes are held that may still begin a longer sequence (a lone
  // ESC, the start of a CSI sequence, a partial UTF-8 character). The caller
  // then waits a short time for more bytes and calls Timeout when none came.
  bool Pending() const { return !held_.empty() || skipping_; }
  // No further byte came within the short wait: a held ESC alone becomes the
  // Esc key, ESC with only "[" or "O" after it is Alt with that key, and any
  // other incomplete sequence is dropped whole.
  void Timeout();
  // The terminal was asked for the progressive keyboard enhancement, so Esc
  // comes as CSI 27 u and is a key at once. Both the enhanced and the legacy
  // forms are decoded either way, and a lone ESC byte still waits for
  // Timeout, since some terminals keep sending it for Esc.
  void SetEnhanced(bool enhanced) { enhanced_ = enhanced; }
  bool Enhanced() const { return enhanced_; }

  // Drops the held bytes and the keys not yet taken; the settings and the
  // outstanding questions stay.
  void Discard();

  // A question for the cursor position has gone out: the next report that
  // comes, whenever it comes, is its answer.
  void ExpectCursorReport() { ++cursorReportsOutstanding_; }
  bool CursorReportOutstanding() const { return cursorReportsOutstanding_ > 0; }
  // The answer to the cursor position question, once it has come.
  std::optional<CursorPosition> TakeCursorReport() { return std::exchange(cursorReport_, {}); }

  // The answers seen since the last ForgetAnswers.
  const TerminalAnswers& Answers() const { return answers_; }
  void ForgetAnswers() { answers_ = {}; }

 private:
  // Turns the held bytes into keys as far as they are complete; with
  // atTimeout, nothing more will come for what is held.
  void Decode(bool atTimeout);
  // An answer to one of the questions: 'c', 'u' or 'R' (with the position).
  void TakeAnswer(char answer, CursorPosition position);

  bool utf8_;
  bool enhanced_ = false;
  bool skipping_ = false;  // the rest of an over-long sequence is being dropped
  std::string held_;
  std::deque<KBDKEYINFO> ready_;
  TerminalAnswers answers_;
  int cursorReportsOutstanding_ = 0;
  std::optional<CursorPosition> cursorReport_;
  std::vector<std::pair<std::string, KBDKEYINFO>> terminalKeys_;
};

}  // namespace valscope
