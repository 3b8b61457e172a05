/*
 * Wraps the clock with a remainder, so loopMs must not be zero: clock 2500 with loop 1000 draws
 * 500.
 */
#include "render/show_frame.h"

#include <GL/gl.h>

#include "render/timeline.h"

namespace vantoris {

void DrawShowFrame(RenderState& state, const TimelineEntry* timelineHead, int clockMs, int loopMs) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  DrawTimeline(state, timelineHead, clockMs % loopMs);
}

}  // namespace vantoris
