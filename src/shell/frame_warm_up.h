// A frame drawn on its own, as the live loop would show it. A frame may use what the one before it
// left (the last scene view's camera, a capture read before it is refilled), and the live loop
// draws one every kFrameSleepMs or so; a program that draws single moments (the frames tool, the
// preview after a seek or a reload) draws the frame that step earlier first and drops it.
#pragma once

#include "model/production.h"
#include "render/render_state.h"

namespace vantoris {

void DrawWarmedUpFrame(RenderState& state, const Production& production, int clockMs);

}  // namespace vantoris
