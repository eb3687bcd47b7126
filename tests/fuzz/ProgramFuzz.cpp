// Fuzz target: the whole program on the virtual platform over any input.
// The first byte chooses the set-up:
//   bit 0: standard input on the console (else redirected)
//   bit 1: standard output on the console (else redirected)
//   bit 2: keys as pairs of bytes (character, scan code), else one byte a key
//   bits 3-4: the screen mode (80x25, 40x25, 80x50, or 100x30, which is reset)
//   bit 5: no screen (the process is detached)
//   bit 6: an enhanced keyboard
// The rest is both the redirected input and the keys. The run must end
// through the program's own exit with code 0, or wait for a key that the
// input does not hold.
#include <array>
#include <string>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/support/VirtualRun.h"

namespace valscope::fuzz {
namespace {

struct Mode {
  std::uint16_t columns;
  std::uint16_t rows;
};

void SetUp(VirtualPlatform& vp, std::uint8_t choice, const std::uint8_t* keys, std::size_t count) {
  static const std::array<Mode, 4> kModes = {{{80, 25}, {40, 25}, {80, 50}, {100, 30}}};
  const VirtualHandle console{HANDTYPE_DEVICE, DEVATTR_STDIN | DEVATTR_STDOUT, false};
  vp.RedirectBoth();
  if ((choice & 0x01) != 0) vp.handles[STDIN_HANDLE] = console;
  if ((choice & 0x02) != 0) vp.handles[STDOUT_HANDLE] = console;
  const Mode mode = kModes[(choice >> 3) & 0x03];
  vp.mode.col = mode.columns;
  vp.mode.row = mode.rows;
  vp.hasScreen = (choice & 0x20) == 0;
  vp.keyboardType = (choice & 0x40) != 0 ? 1 : 0;
  if ((choice & 0x04) != 0) {
    for (std::size_t at = 0; at + 1 < count; at += 2) vp.Key(keys[at], keys[at + 1]);
  } else {
    for (std::size_t at = 0; at < count; ++at) vp.Key(keys[at], 0);
  }
}

}  // namespace

int FuzzProgram(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  VirtualPlatform vp;
  SetUp(vp, data[0], data + 1, size - 1);
  vp.input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    const test::Outcome outcome = test::RunProgram(vp);
    Expect(outcome.exitCode == 0, "the program exits with code 0");
  } catch (const KeysExhausted&) {
    // The run waits for a key that the input does not hold.
  }
  Expect(vp.screen.CursorRow() < vp.screen.Rows() && vp.screen.CursorColumn() < vp.screen.Columns(),
         "the cursor stays on the screen");
  return 0;
}

}  // namespace valscope::fuzz
