// The console's tab stops: every eighth column, as the original system fixes
// them for its text screen and its line editing.
#pragma once

namespace valscope {

inline constexpr int TAB_WIDTH = 8;

}  // namespace valscope
