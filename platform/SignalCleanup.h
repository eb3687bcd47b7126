// The last steps when a signal ends the process: the collected output is
// written and the terminal gets its settings and a visible cursor back, then
// the signal takes its default action, so the exit status is the usual one.
#pragma once

namespace valscope {

class OutputBuffer;
class Terminal;

struct CleanupTargets {
  const OutputBuffer* standardOutput = nullptr;
  const OutputBuffer* terminalOutput = nullptr;
  const Terminal* terminal = nullptr;
};

// What the handlers flush and restore; all null: nothing.
void SetSignalCleanup(const CleanupTargets& targets);

// Installs the handlers for SIGTERM, SIGHUP, SIGINT and SIGQUIT (each unless
// the process was started with it ignored) and for SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT.
void InstallSignalCleanup();

// The steps themselves, with async-signal-safe calls only.
void RunSignalCleanup();

}  // namespace valscope
