#include "shell/frame_warm_up.h"

#include "render/show_frame.h"
#include "shell/show_clock.h"

namespace vantoris {

void DrawWarmedUpFrame(RenderState& state, const Production& production, int clockMs) {
  if (clockMs >= kFrameSleepMs) DrawShowFrame(state, production, clockMs - kFrameSleepMs);
  DrawShowFrame(state, production, clockMs);
}

}  // namespace vantoris
