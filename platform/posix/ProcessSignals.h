// The process's one signal layer: the one place that knows what a signal
// does to the program. Every catchable signal whose default action ends the
// process first lets the responder give back what the program holds (the
// collected output, the input read ahead, the terminal), then ends the
// process by that same signal, so that the parent sees the usual status.
// SIGTSTP is only noted when the program holds the terminal: the program's
// main flow gives the terminal back at its next point between two writes and
// stops itself (StopProcess); holding nothing, the process stops at once.
// SIGCONT and SIGWINCH are noted for the main flow as well.
//
// A handler cannot be given arguments, so the responder is kept in the one
// piece of static state the program has: an atomic pointer that the handlers
// read.
#pragma once

#include <signal.h>

namespace valscope {

// What the program does on a signal. Each function runs in a signal handler
// and must use async-signal-safe calls only.
class SignalResponder {
 public:
  // The process ends next, by the signal's default action.
  virtual void BeforeEnd() = 0;
  // A stop is asked for (SIGTSTP). True when the program has noted it and
  // stops itself at its next point, once it has given the terminal back;
  // false when it holds nothing to give back: the process stops at once.
  virtual bool StopAsked() = 0;
  // The process was stopped (by any signal) and goes on.
  virtual void AfterContinue() = 0;
  virtual void WindowChanged() = 0;

 protected:
  ~SignalResponder() = default;
};

// The signals that the process was started with ignored, as the set-up
// found them.
class StartedSignals {
 public:
  StartedSignals();
  bool Ignored(int number) const;
  void NoteIgnored(int number);

 private:
  sigset_t ignored_;
};

// Installs the handlers, each with one change of the signal's action that
// also tells the action the process came with; they call no responder
// until UseSignalResponder. A signal that the process was started with
// ignored (nohup's SIGHUP, a shell's SIGINT for a background job) stays
// ignored; the signals of a fault are ignored then only when another
// process sends them, since a fault ends the process anyway. SIGPIPE is
// ignored: a write to a closed pipe comes back as an error, and the writer
// ends the process by SIGPIPE once it has given the terminal back. Returns
// the signals found ignored.
StartedSignals InstallSignalHandlers();
// For a process that keeps its signals as they are: which of SIGPIPE,
// SIGHUP and SIGINT it was started with ignored.
StartedSignals FindStartedSignals();
// The responder that the handlers call from now on.
void UseSignalResponder(SignalResponder& responder);
// Whether the signal is ignored now.
bool SignalIsIgnored(int number);
// The handlers stay, but call no responder any more.
void ForgetSignalResponder();

// Ctrl+C at a terminal that the program reads by lines (a teletype) is the
// break key: from here on SIGINT is held (blocked), so that it neither ends
// the process nor interrupts its work, and is taken only by a wait for
// input, which it ends. For a process that was not started with SIGINT
// ignored; false when the signal could not be held.
bool HoldInterruptAsBreak();
// Waits until the descriptor can be read or, with the interrupt held, a
// SIGINT comes (or came while the program worked); true for the interrupt,
// which is then taken.
bool AwaitInputOrInterrupt(int fd, bool interruptHeld);

// Stops the process by the default action of SIGTSTP, so that the shell sees
// the usual stop; returns once the process is continued. For the program's
// main flow once it has given the terminal back, and for the handler when
// the program holds nothing; async-signal-safe.
void StopProcess();

// Ends the process by the default action of the signal, unblocked; for a
// handler and for the program itself.
[[noreturn]] void DieBySignal(int number);

}  // namespace valscope
