#include "platform/StandardHandleSignals.h"

#include <signal.h>

#include <atomic>

#include "platform/StandardInput.h"
#include "platform/StandardOutput.h"

namespace valscope {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                            SIGBUS,  SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalLimit = 65;

// A handler cannot be given arguments, so what it works on is kept here: the
// handles, and for each signal the action that was in force before. Those
// actions are written before the handler that reads them is installed.
struct HandlesSlot {
  std::atomic<StandardInput*> input{nullptr};
  std::atomic<const StandardOutput*> output{nullptr};
  struct sigaction previous[kSignalLimit];
};

HandlesSlot& Slot() {
  static HandlesSlot slot;
  return slot;
}

bool IsHandlerFunction(const struct sigaction& action) {
  if ((action.sa_flags & SA_SIGINFO) != 0) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void OnFatalSignal(int number, siginfo_t* info, void* context) {
  if (const StandardOutput* output = Slot().output.load()) output->FlushFromSignal();
  if (StandardInput* input = Slot().input.load()) input->GiveBack();
  const struct sigaction& previous = Slot().previous[number];
  if (!IsHandlerFunction(previous)) {
    raise(number);  // installed with SA_RESETHAND: the default action is in force again
  } else if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(number, info, context);
  } else {
    previous.sa_handler(number);
  }
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == OnFatalSignal;
}

}  // namespace

void SetSignalHandles(const StandardHandles& handles) {
  Slot().input.store(handles.input);
  Slot().output.store(handles.output);
}

void InstallStandardHandleSignals() {
  for (int number : kSignals) {
    struct sigaction found {};
    sigaction(number, nullptr, &found);
    if (IsOurs(found) || (!IsHandlerFunction(found) && found.sa_handler == SIG_IGN)) continue;
    struct sigaction action {};
    if (IsHandlerFunction(found)) {
      action.sa_flags = found.sa_flags;
      action.sa_mask = found.sa_mask;
    } else {
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      sigemptyset(&action.sa_mask);
    }
    action.sa_flags |= SA_SIGINFO;
    action.sa_sigaction = OnFatalSignal;
    Slot().previous[number] = found;
    sigaction(number, &action, nullptr);
  }
}

}  // namespace valscope
