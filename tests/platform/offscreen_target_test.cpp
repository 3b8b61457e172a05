#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GL/gl.h>

#include "offline/headless_display.h"
#include "platform/offscreen_target.h"

namespace vantoris {
namespace {

TEST(FitWithAspectTest, KeepsTheAspectAndCentres) {
  struct Case {
    int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    PixelRect expected;
  };
  const Case cases[] = {
      {800, 600, 800, 600, {0, 0, 800, 600}},
      {800, 600, 1280, 1024, {0, 32, 1280, 960}},     // bars above and below
      {640, 480, 1920, 1080, {240, 0, 1440, 1080}},   // bars left and right
      {320, 240, 640, 480, {0, 0, 640, 480}},         // exact double
      {1024, 768, 1366, 768, {171, 0, 1024, 768}},    // odd margin rounds down on the left
      {800, 600, 0, 0, {0, 0, 0, 0}},                 // a window with no area yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWithAspect(c.sourceWidth, c.sourceHeight, c.destinationWidth, c.destinationHeight), c.expected)
        << c.sourceWidth << "x" << c.sourceHeight << " in " << c.destinationWidth << "x" << c.destinationHeight;
  }
}

void* EglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// A 4:3 picture on a 2:1 window: scaled to the full height, centred, black bars at the sides.
TEST(OffscreenTargetTest, PresentsTheScaledPictureWithBlackBars) {
  std::string error;
  auto display = HeadlessDisplay::Create(200, 100, &error);
  if (!display) GTEST_SKIP() << error;
  glClearColor(0, 0, 1, 1);  // the window's old content must not survive the bars
  glClear(GL_COLOR_BUFFER_BIT);

  auto target = OffscreenTarget::Create(80, 60, EglProc, &error);
  ASSERT_NE(target, nullptr) << error;
  EXPECT_GE(target->depthBits(), 24);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // State the show might leave behind must not clip or mask the picture.
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 1, 1);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  target->PresentTo(200, 100);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  target.reset();  // back to the window's framebuffer for reading

  const std::vector<uint8_t> pixels = display->ReadPixels();
  auto red = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * 200 + x) * 4 + 0]; };
  auto blue = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * 200 + x) * 4 + 2]; };
  // The picture spans x 33..165 (133 wide) and the whole height.
  for (int y : {0, 50, 99}) {
    EXPECT_EQ(red(100, y), 255) << y;
    EXPECT_EQ(red(34, y), 255) << y;
    EXPECT_EQ(red(164, y), 255) << y;
    EXPECT_EQ(red(10, y), 0) << y;
    EXPECT_EQ(red(190, y), 0) << y;
    EXPECT_EQ(blue(10, y), 0) << y;
  }
}

}  // namespace
}  // namespace vantoris
