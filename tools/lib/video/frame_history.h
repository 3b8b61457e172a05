// Where a render that starts in the middle of a run has to begin drawing (frames drawn and
// dropped) for its pictures to equal those of a render from the start: a frame's picture depends
// on earlier frames only through the state drawing carries over (render/frame_carry.h), which is
// followed from the timeline and the frame clocks alone, without drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "model/production.h"
#include "model/timeline_entry.h"
#include "render/render_state.h"
#include "video/show_run.h"

namespace vantoris {

// For each frame below `end`: the earliest earlier frame its picture depends on directly, or the
// frame itself when it depends on none.
std::vector<int64_t> EarliestFramesNeeded(const RenderState& state, const TimelineEntry* timeline,
                                          const std::vector<int>& clockMs, int64_t end,
                                          int loopMs = kTimelineLengthMs);

// The first frame to draw so that every frame of `window` comes out as in a render from frame 0.
int64_t FirstFrameToDraw(const RenderState& state, const TimelineEntry* timeline,
                         const std::vector<int>& clockMs, FrameWindow window, int loopMs = kTimelineLengthMs);

// The clocks to draw, oldest first and `stepMs` apart, so that the last one, `clockMs`, shows what a
// loop drawing every `stepMs` shows then: the frame a step before and every earlier frame whose
// state it still shows.
std::vector<int> ClocksLeadingTo(const RenderState& state, const TimelineEntry* timeline, int clockMs, int stepMs,
                                 int loopMs = kTimelineLengthMs);

}  // namespace vantoris
