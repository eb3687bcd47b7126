// What the terminal needs when a signal ends, stops or continues the process.
// When a signal ends it, the collected output is written and the terminal
// gets its settings, a visible cursor and no scroll region back, then the
// signal takes its default action, so the exit status is the usual one. When
// SIGTSTP stops it, the terminal is given back the same way before the stop,
// and SIGCONT puts this program's mode back; the screen is then drawn again
// by the program itself, outside the handler. SIGWINCH notes that the
// terminal has dropped the scroll region.
#pragma once

namespace valscope {

class OutputBuffer;
class Terminal;

struct CleanupTargets {
  const OutputBuffer* standardOutput = nullptr;
  const OutputBuffer* terminalOutput = nullptr;
  Terminal* terminal = nullptr;
};

// What the handlers flush and restore; all null: nothing.
void SetSignalCleanup(const CleanupTargets& targets);

// Installs the handlers for SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGTSTP
// (each unless the process was started with it ignored), for SIGCONT and
// SIGWINCH, and for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
void InstallSignalCleanup();

// The steps before the process ends, with async-signal-safe calls only.
void RunSignalCleanup();

}  // namespace valscope
