/*
 * Clears whichever matrix is current on entry, then sets the viewport and rebuilds the projection
 * from identity.
 */
#include "render/projection.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace vantoris {

void Set2DProjection(int screenWidth, int screenHeight) {
  glLoadIdentity();
  glViewport(0, 0, screenWidth, screenHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, 800, 600, 0);
}

}  // namespace vantoris
