#include "shell/main_loop.h"

#include "platform/virtual_keys.h"
#include "shell/window_proc.h"

namespace vantoris {

void RunMainLoop(ShellState& state, EventSource& events, SongClock& clock, FrameSteps& steps, ShowLength length) {
  state.clockMs = 0;
  while (!state.quitRequested) {
    // Waiting events come first: no frame is drawn in an iteration that handled one.
    if (PumpOneMessage(state, events)) continue;
    if (state.keyDown[kVirtualKeyEscape]) {
      state.quitRequested = 1;
      break;
    }
    state.clockMs = clock.NowMs() + kClockLeadMs;
    steps.Draw(TimelineTimeMs(state.clockMs, length.loopMs));
    steps.Sleep(kFrameSleepMs);
    steps.Swap();
    if (state.clockMs >= length.endMs) state.quitRequested = 1;
  }
}

}  // namespace vantoris
