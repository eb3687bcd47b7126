// The run time's side of the frame's start and end: the units' initialisers,
// the steps they put in the frame's hook lists, and the converter's entry.
// The frame calls them at its fixed points; the wiring, which holds the
// units, carries them out.
#pragma once

namespace valscope {

class FrameHooks {
 public:
  // The units' initialisers, from the last to the first: they fill the
  // hook slots.
  virtual void RunInitializers() = 0;
  // The start hooks, the first list and then the second.
  virtual void WalkStartHooks() = 0;
  virtual void WalkEndHooks() = 0;
  virtual void WalkTerminateHooks() = 0;
  // In this program the release of the temporary strings.
  virtual void WalkErrorHooks() = 0;
  // The converter's code, entered with no temporary string held.
  virtual void EnterConverter() = 0;

 protected:
  ~FrameHooks() = default;
};

}  // namespace valscope
