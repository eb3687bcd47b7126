// Turns the bytes that a terminal sends for its keys into the key records of
// a PC keyboard: the sequence reader splits the bytes into characters and
// sequences and takes the terminal's answers out on the way, and the PC key
// map gives each of them its key record. Units that are no keys (unknown or
// malformed sequences) are dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/os2/KeyCodes.h"
#include "platform/os2/Os2Services.h"
#include "platform/terminal/KeySequenceReader.h"

namespace valscope {

class KeyDecoder {
 public:
  // Whether the terminal's locale is UTF-8: typed UTF-8 text then arrives as
  // its code page 437 characters (others are dropped). Otherwise every byte
  // from 128 up arrives as that character.
  explicit KeyDecoder(bool utf8 = true) : reader_(utf8) {}

  // The terminal's own key sequences, each with its key: decoded as that
  // key before the common families.
  void UseTerminalKeys(const std::vector<TerminalKeySequence>& sequences) {
    reader_.UseTerminalKeys(sequences);
  }

  // Bytes read from the terminal, in the order they came.
  void Feed(std::span<const std::uint8_t> bytes) { reader_.Feed(bytes); }
  // The next complete key record, if the bytes fed so far hold one.
  std::optional<KBDKEYINFO> Next();
  // True when bytes are held that may still begin a longer sequence (a lone
  // ESC, the start of a CSI sequence, a partial UTF-8 character). The caller
  // then waits a short time for more bytes and calls Timeout when none came.
  bool Pending() const { return reader_.Pending(); }
  // No further byte came within the short wait: a held ESC alone becomes the
  // Esc key, ESC with only "[" or "O" after it is Alt with that key, and any
  // other incomplete sequence is dropped whole.
  // The keyboard enhancement's forms (Esc as CSI 27 u, a key at once) and
  // the legacy ones are decoded alike, whether the enhancement is on or not;
  // a lone ESC byte still waits for Timeout, since some terminals keep
  // sending it for Esc.
  void Timeout() { reader_.Timeout(); }
  // Drops the held bytes and the keys not yet taken; the settings and the
  // outstanding questions stay.
  void Discard() { reader_.Discard(); }

  // A question for the cursor position has gone out: its answer is the
  // report that comes after those of the questions still outstanding,
  // whenever it comes; theirs are dropped.
  void ExpectCursorReport() { reader_.ExpectCursorReport(); }
  bool CursorReportOutstanding() const { return reader_.CursorReportOutstanding(); }
  // Whether the terminal has ever answered the question, in time or late.
  bool CursorReportSeen() const { return reader_.CursorReportSeen(); }
  // The answer to the last cursor position question, once it has come.
  std::optional<CursorPosition> TakeCursorReport() { return reader_.TakeCursorReport(); }

  // The answers seen since the last ForgetAnswers.
  const TerminalAnswers& Answers() const { return reader_.Answers(); }
  void ForgetAnswers() { reader_.ForgetAnswers(); }

 private:
  KeySequenceReader reader_;
};

}  // namespace valscope
