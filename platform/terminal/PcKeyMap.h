// What the units that a terminal sends mean on a PC keyboard: key records
// with the character and the scan code, extended keys as chChar 0 with the
// scan code of the key (so that every character of code page 437, 0xE0 and
// 0xF0 included, arrives as that character), Alt combinations as chChar 0
// with the key's scan code.
//
// Understood beside the terminal's own key sequences: the common families,
// xterm and its descendants (CSI and SS3 forms with the ";2" to ";8"
// modifier parameters, modifyOtherKeys), VT220 "CSI n ~", rxvt ("^", "$"
// and "@" modifier finals, "CSI a" and "SS3 a" arrows), the Linux console
// ("CSI [ A" function keys), screen and tmux, and the progressive keyboard
// enhancement ("CSI code ; modifiers u"). The keypad is taken as the
// terminal sends it in the mode the program leaves it in (numeric, not
// application). Sequences that are no keys give nothing.
#pragma once

#include <optional>

#include "platform/os2/Os2Services.h"
#include "platform/terminal/KeySequenceReader.h"
#include "platform/terminal/TerminalKeys.h"

namespace valscope {

// The key record of a unit, if the unit is a key.
std::optional<KBDKEYINFO> PcKeyOf(const KeyToken& token);
// The key record of a key that terminals send as a sequence.
KBDKEYINFO PcKeyOf(TerminalKey key);

}  // namespace valscope
