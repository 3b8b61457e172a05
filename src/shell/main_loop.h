// The per-frame loop. Each iteration either handles one waiting window event, or (when none waits)
// ends on Escape, or draws one frame: clock = song time + 20, draw the timeline at the clock modulo
// the loop length, sleep 10 ms, swap; the frame at which the clock reaches the show's end is the last.
#pragma once

#include "platform/window_events.h"
#include "shell/shell_state.h"
#include "shell/show_clock.h"

namespace vantoris {

// What a frame does, step by step: the show's steps draw, wait and swap; tests record them.
class FrameSteps {
 public:
  virtual void Draw(int timelineMs) = 0;  // clears and draws the picture for a timeline time
  virtual void Sleep(int ms) = 0;
  virtual void Swap() = 0;

 protected:
  ~FrameSteps() = default;
};

void RunMainLoop(ShellState& state, EventSource& events, SongClock& clock, FrameSteps& steps,
                 ShowLength length = {});

}  // namespace vantoris
