// A counted list of routine slots that the run-time units fill at start-up
// and the frame walks at fixed points. An unfilled slot does nothing.
//
// The slots take the whole run time: what fills them are the units'
// initialisers (Initializers.cpp), the wiring that joins the units to the
// frame's fixed points (the console's preparation, the key prompt with the
// console's restore, the release of temporaries). The frame walks them
// through its FrameHooks, which the Runtime implements; the units themselves
// are given only their collaborators and never see the run time.
#pragma once

#include <cstddef>
#include <vector>

namespace valscope {

class Runtime;

using Hook = void (*)(Runtime&);

inline void NoHook(Runtime&) {}

// The slots of each of the frame's hook lists, as the original frame has them.
constexpr std::size_t START_HOOKS_A_SLOTS = 7;
constexpr std::size_t START_HOOKS_B_SLOTS = 10;
constexpr std::size_t END_HOOKS_SLOTS = 1;
constexpr std::size_t TERMINATE_HOOKS_SLOTS = 3;
constexpr std::size_t ERROR_HOOKS_SLOTS = 3;

class HookList {
 public:
  explicit HookList(std::size_t count) : slots_(count, &NoHook) {}

  // Slots are numbered from 1.
  void Fill(std::size_t slot, Hook hook) { slots_.at(slot - 1) = hook; }
  std::size_t Count() const { return slots_.size(); }
  // Calls the slots from the first to the last.
  void Walk(Runtime& rt) const {
    for (Hook hook : slots_) hook(rt);
  }

 private:
  std::vector<Hook> slots_;
};

}  // namespace valscope
