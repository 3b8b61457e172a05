#include "shell/loading_bar.h"

#include <GL/gl.h>

#include "render/projection.h"
#include "shell/window_proc.h"

namespace vantoris {

bool DrawLoadingProgress(ShellState& state, EventSource& events, float fraction) {
  if (PumpOneMessage(state, events)) return false;
  Set2DProjection(state.screenWidth, state.screenHeight);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The current colour is still OpenGL's initial white: nothing before the main loop sets one.
  const float right = fraction * 800.0f;
  glBegin(GL_QUADS);
  glVertex2f(0, 510);
  glVertex2f(right, 510);
  glVertex2f(right, 511);
  glVertex2f(0, 511);
  glEnd();
  return true;
}

}  // namespace vantoris
