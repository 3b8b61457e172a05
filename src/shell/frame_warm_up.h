// A frame drawn after a jump, close to what the live loop would show. A frame may use what the one
// before it left (the last scene view's camera, a capture read before it is refilled), and the live
// loop draws one every kFrameSleepMs or so; the preview, after a seek or a reload, draws the frame
// that step earlier first and drops it. (The frames tool goes further back, to every earlier frame
// whose state its picture still shows, render/frame_carry.h: more than a seek can afford.)
#pragma once

#include "model/production.h"
#include "render/render_state.h"

namespace vantoris {

// The timeline from `timelineHead` (the production's, or a tool's own list of its entries),
// restarting every `loopMs`.
void DrawWarmedUpFrame(RenderState& state, const TimelineEntry* timelineHead, int clockMs, int loopMs);
inline void DrawWarmedUpFrame(RenderState& state, const Production& production, int clockMs) {
  DrawWarmedUpFrame(state, production.timelineHead, clockMs, production.length.loopMs);
}

}  // namespace vantoris
