/*
 * Sets up flat drawing in window pixels for as long as the object lives; its destructor undoes
 * this.
 */
#include "preview/window_pass.h"

#include <GL/gl.h>

#include <initializer_list>

namespace vantoris::preview {

WindowPass::WindowPass(int windowWidth, int windowHeight) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom is the height and top is 0, which makes y run downwards.
  glOrtho(0, windowWidth, windowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, windowWidth, windowHeight);
  for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_ALPHA_TEST, GL_TEXTURE_GEN_S,
                     GL_TEXTURE_GEN_T, GL_TEXTURE_2D, GL_SCISSOR_TEST})
    glDisable(cap);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

WindowPass::~WindowPass() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  // Comes last because the saved attributes include the matrix mode, changed above.
  glPopAttrib();
}

}  // namespace vantoris::preview
