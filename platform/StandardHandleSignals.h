// The standard handles when a signal ends the process: a handler put in
// front of the handlers already installed for the fatal signals writes the
// collected standard output and gives back the standard input read ahead and
// not used, then passes the signal on to them (or to its default action), so
// their own cleanup of the terminal runs as before.
#pragma once

namespace valscope {

class StandardInput;
class StandardOutput;

struct StandardHandles {
  StandardInput* input = nullptr;
  const StandardOutput* output = nullptr;
};

// What the handler works on; null members: nothing.
void SetSignalHandles(const StandardHandles& handles);

// Puts the handler in front of each fatal signal's handler or default action;
// a signal that is ignored stays ignored. Installing again after the other
// handlers have been replaced puts it in front of the new ones.
void InstallStandardHandleSignals();

}  // namespace valscope
