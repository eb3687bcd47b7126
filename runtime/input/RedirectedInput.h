// Redirected standard input as the line editor reads it: the bytes in runs
// from DosRead, each byte the editor event it stands for, with the rule for
// Linux text (a line feed that does not follow a carriage return ends the
// line as a carriage return does; after one it does nothing), and the
// shortcuts that take a whole line or a stretch of typed characters at once.
// Inline: the batch path runs through here for every line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/ByteSearch.h"
#include "base/PaddedRun.h"
#include "platform/os2/Os2Services.h"
#include "runtime/input/EditCodes.h"
#include "runtime/input/KeyEvent.h"
#include "runtime/output/ScreenControl.h"

namespace valscope {

// The longest line (POSIX already names a macro LINE_MAX).
constexpr std::uint16_t LINE_MAX_LENGTH = 255;

class RedirectedInput {
 public:
  // os: DosRead of standard input.
  explicit RedirectedInput(Os2Services& os) : os_(os) {}

  // The next byte as an editor event; nothing at the end of the input.
  //
  // The bytes come in runs: a read of redirected standard input ends after
  // a control character at the latest, and every character of the line and
  // of the run's end is one the editor uses, so none is taken that the
  // editor does not use.
  std::optional<KeyEvent> Next() {
    if (position_ == length_) {
      std::uint16_t read = 0;
      os_.DosRead(STDIN_HANDLE, run_, sizeof run_, read);
      if (read == 0) return std::nullopt;
      length_ = read;
      position_ = 0;
    }
    const std::uint8_t byte = run_[position_++];
    const bool afterCarriageReturn = lastWasCarriageReturn_;
    lastWasCarriageReturn_ = byte == EDIT_ENTER;
    if (byte == EDIT_LINE_FEED && !afterCarriageReturn)
      return KeyEvent{KeyEvent::EditCode, EDIT_ENTER};
    return TranslateByte(byte);
  }

  enum class WholeLine { Taken, NotWhole, End };
  // A line that comes whole in the next run: typed characters only, then
  // the carriage return or line feed that ends it. It is read straight into
  // line, which then holds what the characters one by one would have put
  // there: all of them, since a run of 256 bytes at most holds at most 255
  // characters before its end, so every group of 16 fits. The line feed of
  // a carriage return and line feed is passed over as the editor passes it
  // over. rawPrefix tells whether the line holds the raw prefix character.
  // Any other run, and the rest of a run read before, goes the editor's
  // general way: NotWhole then, with the run to be read from its start (and
  // line empty). End: the input has ended (line empty).
  WholeLine TakeWholeLine(std::uint8_t (&line)[LINE_MAX_LENGTH + 1], std::uint16_t& typed,
                          bool& rawPrefix) {
    if (position_ != length_) return WholeLine::NotWhole;
    static_assert(sizeof line == sizeof run_, "the line takes a run as the run's buffer would");
    for (;;) {
      std::uint16_t read = 0;
      os_.DosRead(STDIN_HANDLE, line, sizeof line, read);
      if (read == 0) {
        line[0] = 0;
        return WholeLine::End;
      }
      typed = static_cast<std::uint16_t>(read - 1);
      const std::uint8_t end = line[typed];
      if (typed == 0 && end == EDIT_LINE_FEED && lastWasCarriageReturn_) {
        lastWasCarriageReturn_ = false;
        continue;
      }
      if (end == EDIT_ENTER || end == EDIT_LINE_FEED) {
        // The usual line holds neither a control character nor the raw
        // prefix, which one look finds out; only a line with either is
        // looked at again for the control characters alone.
        const bool plain = !HasControlOrRawPrefix(line, typed);
        if (plain || !HasControlCharacter(line, typed)) {
          rawPrefix = !plain;
          lastWasCarriageReturn_ = end == EDIT_ENTER;
          line[typed] = 0;
          return WholeLine::Taken;
        }
      }
      std::memcpy(run_, line, read);
      length_ = read;
      position_ = 0;
      line[0] = 0;
      return WholeLine::NotWhole;
    }
  }

  // Whether the run read last goes on with a typed character.
  bool HasTyped() const { return position_ < length_ && run_[position_] >= 32; }
  // The typed characters that follow in the run read last, at most most of
  // them, copied to to; their count.
  std::uint16_t TakeTyped(std::uint8_t* to, std::uint16_t most) {
    std::uint16_t end = position_;
    const std::uint16_t limit =
        std::min<std::uint16_t>(length_, static_cast<std::uint16_t>(position_ + most));
    while (end < limit && run_[end] >= 32) ++end;
    const auto n = static_cast<std::uint16_t>(end - position_);
    std::memcpy(to, run_ + position_, n);
    position_ = end;
    if (n > 0) lastWasCarriageReturn_ = false;
    return n;
  }

 private:
  // Whether the first typed bytes of the line hold a control character or
  // the raw prefix character: a line of up to 16, which its buffer holds
  // whole words of, in one padded run's test.
  static bool HasControlOrRawPrefix(const std::uint8_t (&line)[LINE_MAX_LENGTH + 1],
                                    std::uint16_t typed) {
    static_assert(sizeof line >= kPaddedRunMax);
    if (typed <= kPaddedRunMax) {
      return PaddedRunHasControlOrByte(LoadPaddedRun(line), typed, RAW_PREFIX);
    }
    return HasControlCharacter(line, typed) || HasByte(line, typed, RAW_PREFIX);
  }

  Os2Services& os_;
  bool lastWasCarriageReturn_ = false;
  // The run read last, and how much of it is used.
  std::uint8_t run_[LINE_MAX_LENGTH + 1] = {};
  std::uint16_t length_ = 0;
  std::uint16_t position_ = 0;
};

}  // namespace valscope
