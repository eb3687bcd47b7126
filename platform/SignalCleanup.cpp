#include "platform/SignalCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/OutputBuffer.h"
#include "platform/Terminal.h"

namespace valscope {
namespace {

// A handler cannot be given arguments, so what it works on is kept here. The
// members are lock-free atomics, which a handler may read.
struct CleanupSlot {
  std::atomic<const OutputBuffer*> standardOutput{nullptr};
  std::atomic<const OutputBuffer*> terminalOutput{nullptr};
  std::atomic<Terminal*> terminal{nullptr};
};

CleanupSlot& Slot() {
  static CleanupSlot slot;  // constant-initialised: no guard runs in a handler
  return slot;
}

// Default colours, a visible cursor, the terminal's own cursor style, and
// the whole screen as scroll region; setting the region homes the cursor, so
// it is saved before and put back after.
constexpr char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[0 q\0337\x1b[r\0338";

// The terminal's colours, cursor and scroll region as they were found, once
// this program has drawn on it.
void WriteRestoreSequence() {
  const OutputBuffer* out = Slot().terminalOutput.load();
  if (out == nullptr || !out->EverUsed()) return;
  const ssize_t ignored = write(out->Fd(), RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
  static_cast<void>(ignored);
}

void OnFatalSignal(int number) {
  RunSignalCleanup();
  raise(number);  // the handler was reset on entry: the default action now
}

void SetAction(int number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(number, &action, nullptr);
}

void OnContinue(int) {
  const int savedErrno = errno;
  if (Terminal* terminal = Slot().terminal.load()) terminal->ContinueFromSignal();
  errno = savedErrno;
}

void OnResize(int) {
  if (Terminal* terminal = Slot().terminal.load()) terminal->ResizeFromSignal();
}

// The terminal is given back, then the process stops by the default action
// of SIGTSTP, so that the shell sees the usual stop. Execution goes on here
// when the process is continued. The collected output stays collected: the
// program writes it, and draws the screen again, when it next waits for a key.
void OnStop(int number) {
  const int savedErrno = errno;
  Terminal* terminal = Slot().terminal.load();
  WriteRestoreSequence();
  if (terminal != nullptr) terminal->SuspendFromSignal();
  SetAction(number, SIG_DFL, 0);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  SetAction(number, OnStop, SA_RESTART);  // the mask comes back when the handler returns
  if (terminal != nullptr) terminal->ContinueFromSignal();
  errno = savedErrno;
}

void Install(int number, void (*handler)(int), int flags, bool keepIgnored) {
  struct sigaction previous {};
  sigaction(number, nullptr, &previous);
  if (keepIgnored && previous.sa_handler == SIG_IGN) return;
  SetAction(number, handler, flags);
}

}  // namespace

void SetSignalCleanup(const CleanupTargets& targets) {
  Slot().standardOutput.store(targets.standardOutput);
  Slot().terminalOutput.store(targets.terminalOutput);
  Slot().terminal.store(targets.terminal);
}

void InstallSignalCleanup() {
  constexpr int FATAL_FLAGS = SA_RESETHAND | SA_NODEFER;
  for (int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    Install(number, OnFatalSignal, FATAL_FLAGS, true);
  }
  for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    Install(number, OnFatalSignal, FATAL_FLAGS, false);
  }
  Install(SIGTSTP, OnStop, SA_RESTART, true);
  Install(SIGCONT, OnContinue, SA_RESTART, false);
  Install(SIGWINCH, OnResize, SA_RESTART, false);
}

void RunSignalCleanup() {
  if (const OutputBuffer* out = Slot().standardOutput.load()) out->FlushFromSignal();
  if (const OutputBuffer* out = Slot().terminalOutput.load()) out->FlushFromSignal();
  WriteRestoreSequence();
  if (const Terminal* terminal = Slot().terminal.load()) terminal->RestoreFromSignal();
}

}  // namespace valscope
