/*
 * Draws the earlier frame only for the state it leaves in RenderState; the second frame's clear
 * wipes its picture.
 */
#include "shell/frame_warm_up.h"

#include "render/show_frame.h"
#include "shell/show_clock.h"

namespace vantoris {

void DrawWarmedUpFrame(RenderState& state, const TimelineEntry* timelineHead, int clockMs, int loopMs) {
  // Skipped while the earlier clock would be negative.
  if (clockMs >= kFrameSleepMs) DrawShowFrame(state, timelineHead, clockMs - kFrameSleepMs, loopMs);
  DrawShowFrame(state, timelineHead, clockMs, loopMs);
}

}  // namespace vantoris
