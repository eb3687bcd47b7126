// Each unit's initialiser and the steps it puts in the frame's hook slots:
// the console's preparation and restore, the string space, the floating
// point, the handles and the keyboard, the release of temporaries. They join
// the units to the frame's fixed points, so they work on the whole run time.
#pragma once

namespace valscope {

class Runtime;

// The initialisers, from the last to the first; they only fill hook slots
// and operation slots.
void RunInitializers(Runtime& rt);

}  // namespace valscope
