/*
 * Opens real SDL windows with OpenGL contexts and checks what the display reports against what SDL
 * and GL themselves say. One test asks for a window, the other for a full-screen mode the screen
 * lacks, which has to lead to offscreen drawing without a mode switch. The fixture skips both when
 * DISPLAY is unset or empty.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <GL/gl.h>

#include <cstdlib>

#include "platform/sdl_display.h"

namespace vantoris {
namespace {

class SdlDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (./test runs these under Xvfb)";
  }
};

TEST_F(SdlDisplayTest, WindowedHasTheRequestedClientSizeAndAFixedFunctionContext) {
  DisplayRequest request;
  request.caption = "vANTORIS";
  request.width = 320;
  request.height = 240;
  request.fullScreen = false;
  std::string error;
  auto display = SdlDisplay::Create(request, &error);
  ASSERT_NE(display, nullptr) << error;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(display->window(), &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_FALSE(display->drawsOffscreen());
  EXPECT_STREQ(SDL_GetWindowTitle(display->window()), "vANTORIS");
  EXPECT_FALSE(SDL_GetWindowFlags(display->window()) & SDL_WINDOW_RESIZABLE);
  EXPECT_GE(display->depthBits(), 24);
  GLint doubleBuffered = 0;
  glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
  EXPECT_TRUE(doubleBuffered);
  // Immediate mode works: a compatibility context, not a core one.
  glBegin(GL_QUADS);
  // A single vertex makes no complete quad, so nothing is drawn. The calls matter only for the
  // error flag: a core context would raise GL_INVALID_OPERATION at glBegin. glGetError itself is
  // only allowed after glEnd.
  glVertex2f(0, 0);
  glEnd();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(SdlDisplayTest, FullScreenWithoutTheModeDrawsOffscreenAndRestoresTheDesktop) {
  // Modes can be listed only while the video subsystem is up. SDL counts these initialisations, so
  // the matching quit below gives back this one before the display is created.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  bool hasMode = false;
  for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
    SDL_DisplayMode mode;
    if (SDL_GetDisplayMode(0, i, &mode) == 0 && mode.w == 1024 && mode.h == 768) hasMode = true;
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // With a real 1024 x 768 mode the expectations below, offscreen drawing and no mode switch, need
  // not hold.
  if (hasMode) GTEST_SKIP() << "this display has a 1024 x 768 mode";

  DisplayRequest request;
  request.caption = "vANTORIS";
  request.width = 1024;
  request.height = 768;
  request.fullScreen = true;
  std::string error;
  auto display = SdlDisplay::Create(request, &error);
  ASSERT_NE(display, nullptr) << error;
  EXPECT_TRUE(display->drawsOffscreen());
  EXPECT_FALSE(display->switchedMode());
  EXPECT_GE(display->depthBits(), 24);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  display->SwapBuffers();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  display->RestoreDesktop();
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  EXPECT_FALSE(SDL_GetWindowFlags(display->window()) & SDL_WINDOW_FULLSCREEN);
}

}  // namespace
}  // namespace vantoris
