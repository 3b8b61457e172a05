// The per-frame loop. Each iteration either handles one waiting window event, or (when none waits)
// ends on Escape, or draws one frame: clock = song time + 20, draw the timeline at the clock modulo
// 60210, sleep 10 ms, swap; the frame at which the clock reaches 89290 ms is the last.
#pragma once

#include <functional>

#include "platform/window_events.h"
#include "shell/shell_state.h"
#include "shell/show_clock.h"

namespace vantoris {

struct FrameSteps {
  std::function<void(int timelineMs)> draw;  // clears and draws the picture for a timeline time
  std::function<void(int ms)> sleep;
  std::function<void()> swap;
};

void RunMainLoop(ShellState& state, EventSource& events, SongClock& clock, const FrameSteps& steps);

}  // namespace vantoris
