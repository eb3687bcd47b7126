// The console's tab stops: every eighth column, as the original system fixes
// them for its text screen and its line editing.
#pragma once

namespace valscope {

inline constexpr int TAB_WIDTH = 8;

// The first tab stop after the column, both counted from 0.
constexpr int NextTabStop(int column) {
  return (column / TAB_WIDTH + 1) * TAB_WIDTH;
}

}  // namespace valscope
