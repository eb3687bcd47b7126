// What of standard output a teletype already shows. A terminal read by lines
// (its own line handling, or an editor in front of it such as Emacs' shell)
// shows each entry as it is typed, line end included; the run time then
// writes the finished line and its line end to standard output once more.
// The rule: once a read of standard input has handed out the line end that
// closes an entry, the bytes written to standard output up to and including
// the next line feed are that echo, and are not written again.
//
// It also keeps whether the terminal's last row is left open (the run's last
// byte there is no line end), so that the run can end on a line of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace valscope {

class TeletypeEcho {
 public:
  static constexpr std::uint8_t kCarriageReturn = '\r';
  static constexpr std::uint8_t kLineFeed = '\n';

  // The bytes a read of standard input handed out. A carriage return or a
  // line feed closes the entry, except the line feed of a carriage return
  // and line feed, which the run time passes over.
  void AfterRead(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t byte = bytes[i];
      if (byte == kCarriageReturn || (byte == kLineFeed && !afterCarriageReturn_))
        echoPending_ = true;
      afterCarriageReturn_ = byte == kCarriageReturn;
    }
  }

  // Of count bytes to be written to standard output, how many at their
  // start are the echo, and so are not written.
  std::size_t EchoAtStart(const char* bytes, std::size_t count) {
    std::size_t echo = 0;
    if (echoPending_) {
      const void* end = std::memchr(bytes, kLineFeed, count);
      echo = end == nullptr ? count
                            : static_cast<std::size_t>(static_cast<const char*>(end) - bytes) + 1;
      // The terminal has ended the entry's row itself.
      if (end != nullptr) {
        echoPending_ = false;
        rowOpen_ = false;
      }
    }
    if (echo < count) rowOpen_ = static_cast<std::uint8_t>(bytes[count - 1]) != kLineFeed;
    return echo;
  }

  // The last byte the terminal shows of the run is no line end.
  bool RowOpen() const { return rowOpen_; }

 private:
  bool echoPending_ = false;
  bool afterCarriageReturn_ = false;
  bool rowOpen_ = false;
};

}  // namespace valscope
