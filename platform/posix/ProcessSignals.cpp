#include "platform/posix/ProcessSignals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace valscope {
namespace {

std::atomic<SignalResponder*>& Responder() {
  static std::atomic<SignalResponder*> responder{nullptr};  // constant-initialised
  return responder;
}

// The signals whose default action ends the process, besides SIGPIPE and the
// real-time ones. The first group comes from faults of the program itself and
// is always caught, since a fault cannot be ignored in a useful way (the
// kernel forces it); one of them that the program was started with ignored
// still stays ignored when another process sends it. The others, SIGTRAP and
// SIGSYS among them, stay ignored when the program was started with them
// ignored (a fault that raises those is forced by the kernel anyway).
constexpr int kFaultSignals[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV};
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP,   SIGUSR1, SIGUSR2,
                                  SIGALRM,   SIGTERM, SIGSYS,  SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

// The action that runs the handler with the flags, holding no other signal
// while it runs.
struct sigaction ActionOf(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  return action;
}

void SetAction(int number, void (*handler)(int), int flags) {
  const struct sigaction action = ActionOf(handler, flags);
  sigaction(number, &action, nullptr);
}

// The set that holds the one signal.
sigset_t OnlySignal(int number) {
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, number);
  return only;
}

void Unblock(int number) {
  const sigset_t only = OnlySignal(number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void OnEnd(int number) {
  if (SignalResponder* responder = Responder().load()) responder->BeforeEnd();
  DieBySignal(number);
}

// For a fault signal that the process was started with ignored: a fault of
// the program (or its own raise or abort) ends it as OnEnd does; the same
// signal sent by another process is ignored, as it came.
void OnFaultStartedIgnored(int number, siginfo_t* info, void*) {
  const bool sentByAnother = info->si_code <= 0 && info->si_pid != getpid();
  if (sentByAnother) return;
  SetAction(number, SIG_DFL, 0);  // a fault in what follows ends the process
  OnEnd(number);
}

void OnContinue(int) {
  const int savedErrno = errno;
  if (SignalResponder* responder = Responder().load()) responder->AfterContinue();
  errno = savedErrno;
}

void OnWindowChange(int) {
  const int savedErrno = errno;
  if (SignalResponder* responder = Responder().load()) responder->WindowChanged();
  errno = savedErrno;
}

// Nothing is written here: a program that holds the terminal notes the stop
// and takes it between two of its writes; one that holds nothing stops now.
void OnStop(int) {
  const int savedErrno = errno;
  SignalResponder* responder = Responder().load();
  if (responder == nullptr || !responder->StopAsked()) StopProcess();
  errno = savedErrno;
}

}  // namespace

StartedSignals::StartedSignals() {
  sigemptyset(&ignored_);
}

bool StartedSignals::Ignored(int number) const {
  return sigismember(&ignored_, number) == 1;
}

void StartedSignals::NoteIgnored(int number) {
  sigaddset(&ignored_, number);
}

namespace {

bool IsIgnoring(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

// Sets the handler and notes whether the signal came ignored; such a signal
// is given the action it keeps then, while the signals are held, so that
// one sent meanwhile is never taken by the handler (a pending signal set to
// be ignored is dropped).
void Take(int number, void (*handler)(int), int flags, bool keepIgnored, StartedSignals& started) {
  const struct sigaction action = ActionOf(handler, flags);
  struct sigaction found {};
  sigaction(number, &action, &found);
  if (!IsIgnoring(found)) return;
  started.NoteIgnored(number);
  if (keepIgnored) SetAction(number, SIG_IGN, 0);
}

}  // namespace

bool SignalIsIgnored(int number) {
  struct sigaction found {};
  sigaction(number, nullptr, &found);
  return IsIgnoring(found);
}

StartedSignals InstallSignalHandlers() {
  // Every signal is held while the actions change, the faults' too: none
  // can come from the few calls below.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  StartedSignals started;
  // Reset on entry, so that DieBySignal's raise takes the default action at
  // once, and not deferred, so that a fault inside the handler ends the
  // process too.
  constexpr int kEndFlags = SA_RESETHAND | SA_NODEFER;
  for (int number : kFaultSignals) {
    Take(number, OnEnd, kEndFlags, false, started);
    if (started.Ignored(number)) {
      // The handler that is given the signal's sender takes the other
      // member of the action's handler union.
      struct sigaction action = ActionOf(SIG_DFL, SA_SIGINFO | SA_NODEFER);
      action.sa_sigaction = OnFaultStartedIgnored;
      sigaction(number, &action, nullptr);
    }
  }
  for (int number : kEndingSignals) Take(number, OnEnd, kEndFlags, true, started);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    Take(number, OnEnd, kEndFlags, true, started);
  }
  Take(SIGPIPE, SIG_IGN, 0, false, started);
  Take(SIGTSTP, OnStop, SA_RESTART, true, started);
  SetAction(SIGCONT, OnContinue, SA_RESTART);
  SetAction(SIGWINCH, OnWindowChange, SA_RESTART);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return started;
}

StartedSignals FindStartedSignals() {
  StartedSignals started;
  for (int number : {SIGPIPE, SIGHUP, SIGINT}) {
    if (SignalIsIgnored(number)) started.NoteIgnored(number);
  }
  return started;
}

void UseSignalResponder(SignalResponder& responder) {
  Responder().store(&responder);
}

void ForgetSignalResponder() {
  Responder().store(nullptr);
}

bool HoldInterruptAsBreak() {
  const sigset_t interrupt = OnlySignal(SIGINT);
  return sigprocmask(SIG_BLOCK, &interrupt, nullptr) == 0;
}

bool AwaitInputOrInterrupt(int fd, bool interruptHeld) {
  // The held SIGINT is read from a signal descriptor made for this wait: one
  // that is already pending shows there at once, so none is missed between
  // the look and the wait.
  int interrupts = -1;
  if (interruptHeld) {
    const sigset_t interrupt = OnlySignal(SIGINT);
    interrupts = signalfd(-1, &interrupt, SFD_CLOEXEC);
  }
  pollfd watched[2] = {{fd, POLLIN, 0}, {interrupts, POLLIN, 0}};
  bool interrupted = false;
  for (;;) {
    const int ready = poll(watched, interrupts >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno == EINTR) continue;  // a resize, a continue
    if (ready > 0 && (watched[1].revents & POLLIN) != 0) {
      signalfd_siginfo taken{};
      interrupted = read(interrupts, &taken, sizeof taken) == sizeof taken;
    }
    break;  // input, the end of it, or an error that the read reports
  }
  if (interrupts >= 0) close(interrupts);
  return interrupted;
}

// The signal is held while its action changes, so that a second stop cannot
// come between and stop the process twice; it is caught again once the
// process goes on.
void StopProcess() {
  const sigset_t only = OnlySignal(SIGTSTP);
  sigset_t before{};
  sigprocmask(SIG_BLOCK, &only, &before);
  SetAction(SIGTSTP, SIG_DFL, 0);
  raise(SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the process stops here
  SetAction(SIGTSTP, OnStop, SA_RESTART);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void DieBySignal(int number) {
  SetAction(number, SIG_DFL, 0);
  Unblock(number);
  raise(number);
  _exit(128 + number);  // the signal did not end the process after all
}

}  // namespace valscope
