#include "platform/linux/Teletype.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/ProcessSignals.h"

namespace valscope {
namespace {

// The line end the run's output uses, for a row that it left open.
constexpr std::string_view kLineEnd = "\r\n";

bool SameDevice(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && S_ISCHR(first.st_mode) &&
         S_ISCHR(second.st_mode) && first.st_rdev == second.st_rdev;
}

}  // namespace

Teletype::Teletype(bool typeIsTeletype, int standardInput, int standardOutput, bool takeBreak)
    : typeIsTeletype_(typeIsTeletype),
      readsInput_(Holds(standardInput)),
      showsEntries_(readsInput_ && Holds(standardOutput) &&
                    SameDevice(standardInput, standardOutput)),
      writesOutput_(Holds(standardOutput)),
      breakHeld_(readsInput_ && takeBreak && HoldInterruptAsBreak()),
      standardInput_(standardInput) {
  TakeLineMode();
}

bool Teletype::IsTerminal(int fd) {
  return isatty(fd) == 1;
}

void Teletype::TakeLineMode() {
  termios now{};
  if (!readsInput_ || tcgetattr(standardInput_, &now) != 0) return;
  if ((now.c_lflag & ICANON) != 0) return;  // in its line mode: left alone
  found_ = now;
  lineModeHeld_.store(true);
  // Lines, and Enter (CR) ending one as a line feed does.
  now.c_lflag |= ICANON;
  now.c_iflag |= ICRNL;
  now.c_iflag &= ~static_cast<tcflag_t>(IGNCR | INLCR);
  tcsetattr(standardInput_, TCSANOW, &now);
}

void Teletype::GiveBackSettings() {
  if (lineModeHeld_.exchange(false)) tcsetattr(standardInput_, TCSANOW, &found_);
}

void Teletype::TakeLineModeAgain() {
  // Given back at the stop; the shell may have set the terminal meanwhile,
  // so it is taken as found anew. A second call for the same continue finds
  // the line mode held.
  if (!lineModeHeld_.load()) TakeLineMode();
}

bool Teletype::AwaitLineOrBreak() const {
  return AwaitInputOrInterrupt(standardInput_, breakHeld_);
}

void Teletype::AfterRead(const std::uint8_t* bytes, std::size_t count) {
  if (showsEntries_) echo_.AfterRead(bytes, count);
}

std::string_view Teletype::Shown(const char* bytes, std::size_t count) {
  if (!writesOutput_) return {bytes, count};
  // Only reads of a terminal that shows the entries make an echo pending.
  const std::size_t echo = echo_.EchoAtStart(bytes, count);
  return {bytes + echo, count - echo};
}

std::string_view Teletype::TakeEndingLineEnd() {
  if (ended_.exchange(true)) return {};
  return writesOutput_ && echo_.RowOpen() ? kLineEnd : std::string_view{};
}

}  // namespace valscope
