#include "platform/SignalCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/OutputBuffer.h"
#include "platform/Terminal.h"

namespace valscope {
namespace {

// A handler cannot be given arguments, so what it works on is kept here. The
// members are lock-free atomics, which a handler may read.
struct CleanupSlot {
  std::atomic<const OutputBuffer*> standardOutput{nullptr};
  std::atomic<const OutputBuffer*> terminalOutput{nullptr};
  std::atomic<const Terminal*> terminal{nullptr};
};

CleanupSlot& Slot() {
  static CleanupSlot slot;  // constant-initialised: no guard runs in a handler
  return slot;
}

// Default colours, a visible cursor, the terminal's own cursor style.
constexpr char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[0 q";

void OnFatalSignal(int number) {
  RunSignalCleanup();
  raise(number);  // the handler was reset on entry: the default action now
}

void Install(int number, bool keepIgnored) {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  struct sigaction previous {};
  sigaction(number, nullptr, &previous);
  if (keepIgnored && previous.sa_handler == SIG_IGN) return;
  sigaction(number, &action, nullptr);
}

}  // namespace

void SetSignalCleanup(const CleanupTargets& targets) {
  Slot().standardOutput.store(targets.standardOutput);
  Slot().terminalOutput.store(targets.terminalOutput);
  Slot().terminal.store(targets.terminal);
}

void InstallSignalCleanup() {
  for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) Install(number, true);
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Install(number, false);
}

void RunSignalCleanup() {
  if (const OutputBuffer* out = Slot().standardOutput.load()) out->FlushFromSignal();
  if (const OutputBuffer* out = Slot().terminalOutput.load()) {
    out->FlushFromSignal();
    if (out->EverUsed()) {
      const ssize_t ignored = write(out->Fd(), RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
      static_cast<void>(ignored);
    }
  }
  if (const Terminal* terminal = Slot().terminal.load()) terminal->RestoreFromSignal();
}

}  // namespace valscope
