// One frame of the show as the live loop draws it; shared by the show and the offline tools so that
// a rendered picture equals what the window shows at that clock.
#pragma once

#include "model/production.h"
#include "render/render_state.h"

namespace vantoris {

// Clears colour and depth, loads the identity, and draws the timeline at clockMs modulo its loop
// length (the timeline restarts from 0 when the clock passes it).
void DrawShowFrame(RenderState& state, const TimelineEntry* timelineHead, int clockMs,
                   int loopMs = kTimelineLengthMs);
inline void DrawShowFrame(RenderState& state, const Production& production, int clockMs) {
  DrawShowFrame(state, production.timelineHead, clockMs, production.length.loopMs);
}

}  // namespace vantoris
