// The per-frame loop. Each iteration either handles one waiting window event, or (when none waits)
// ends on Escape, or draws one frame: clock = song time + 20, draw the frame for that clock, sleep
// 10 ms, swap; the frame at which the clock reaches 89290 ms is the last.
#pragma once

#include <functional>

#include "platform/window_events.h"
#include "shell/shell_state.h"
#include "shell/show_clock.h"

namespace vantoris {

struct FrameSteps {
  std::function<void(int clockMs)> draw;  // clears and draws the picture for a clock value
  std::function<void(int ms)> sleep;
  std::function<void()> swap;
};

void RunMainLoop(ShellState& state, EventSource& events, SongClock& clock, const FrameSteps& steps);

}  // namespace vantoris
