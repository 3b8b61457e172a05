/*
 * Creates an off-screen OpenGL context through EGL and reads its picture back. Create makes
 * display, surface and context in turn and stores each handle as soon as it is usable, so an early
 * return lets the destructor release just what exists. The context is current on the thread that
 * called Create, and drawing and ReadPixels have to happen there.
 */
#include "offline/headless_display.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstring>

namespace vantoris {

namespace {

bool Fail(std::string* error, const char* what) {
  if (error) *error = std::string("headless OpenGL: ") + what;
  return false;
}

// The extension function is looked up at run time, so an EGL library without it gives "no display"
// instead of a link error.
EGLDisplay OpenSurfacelessDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

}  // namespace

std::unique_ptr<HeadlessDisplay> HeadlessDisplay::Create(int width, int height, std::string* error) {
  // Plain new, because make_unique cannot reach the private constructor.
  std::unique_ptr<HeadlessDisplay> result(new HeadlessDisplay());
  result->width_ = width;
  result->height_ = height;

  EGLDisplay display = OpenSurfacelessDisplay();
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    Fail(error, "no EGL surfaceless display");
    return nullptr;
  }
  // Stored only once initialised, so the destructor makes no EGL calls on a display that failed to
  // start.
  result->display_ = display;

  // EGL takes the colour and depth sizes as minimums, so the chosen config may have more bits.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8,
                                     EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                     EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                     EGL_NONE};
  EGLConfig config;
  EGLint configCount = 0;
  // eglChooseConfig can succeed with no match, so the count is tested too.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
    Fail(error, "no EGL config with RGBA8 and a 24-bit depth buffer");
    return nullptr;
  }
  const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
  if (surface == EGL_NO_SURFACE) {
    Fail(error, "cannot create a pbuffer surface");
    return nullptr;
  }
  result->surface_ = surface;

  // Has to come before eglCreateContext, which creates a context for the bound API; EGL's default
  // is OpenGL ES.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    Fail(error, "desktop OpenGL is not available through EGL");
    return nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    Fail(error, "cannot create a compatibility-profile context");
    return nullptr;
  }
  result->context_ = context;
  if (!eglMakeCurrent(display, surface, surface, context)) {
    Fail(error, "cannot make the context current");
    return nullptr;
  }
  glViewport(0, 0, width, height);
  return result;
}

HeadlessDisplay::~HeadlessDisplay() {
  if (!display_) return;
  // Released first, since EGL puts off destroying a context or surface that is still current.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  if (surface_) eglDestroySurface(display_, surface_);
  // The display stays initialised: EGL shares it per process, and other contexts may still use it.
}

std::vector<uint8_t> HeadlessDisplay::ReadPixels() const {
  std::vector<uint8_t> bottomUp(static_cast<size_t>(width_) * height_ * 4);
  // Rules out row padding whatever the drawing code had set: with an alignment of 8, a 3-pixel row
  // of 12 bytes would take 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  const size_t row = static_cast<size_t>(width_) * 4;
  // OpenGL returns the bottom row first, so at height 480 output row 0 comes from row 479.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&topDown[y * row], &bottomUp[(height_ - 1 - y) * row], row);
  return topDown;
}

// EGL gives a swap on a pbuffer no effect, so the picture can still be read from the back buffer.
void HeadlessDisplay::SwapBuffers() { eglSwapBuffers(display_, surface_); }

}  // namespace vantoris
