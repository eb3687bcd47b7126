// The end of the run: the end operation, the exit routine and the key prompt.
#pragma once

#include <cstdint>

namespace valscope {

class Runtime;

[[noreturn]] void EndProgram(Runtime& rt);
[[noreturn]] void RunExit(Runtime& rt, std::uint16_t exitValue);
[[noreturn]] void QuickExit(Runtime& rt, std::uint16_t exitValue);
// The exit routine in force: RunExit, or QuickExit after a failed start.
[[noreturn]] void ExitInForce(Runtime& rt, std::uint16_t exitValue);
// After an error or break report with a person watching, "Hit any key to
// return to system" and a wait for a key; then the pop-up screen is closed.
void TerminationKeyWait(Runtime& rt);

}  // namespace valscope
