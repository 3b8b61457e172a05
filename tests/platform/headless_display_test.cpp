/*
 * Draws one quad through a headless GL context and reads it back, checking the buffer's size,
 * red's place in a pixel and the row order.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "offline/headless_display.h"

namespace vantoris {
namespace {

TEST(HeadlessDisplayTest, RendersAndReadsBackAPixel) {
  std::string error;
  auto display = HeadlessDisplay::Create(64, 32, &error);
  ASSERT_NE(display, nullptr) << error;
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A red quad over the top half in window coordinates.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Bottom 32 and top 0 make y grow downwards.
  glOrtho(0, 64, 32, 0, -1, 1);
  glColor4f(1, 0, 0, 1);
  glBegin(GL_QUADS);
  glVertex2f(0, 0);
  glVertex2f(64, 0);
  glVertex2f(64, 16);
  glVertex2f(0, 16);
  glEnd();
  std::vector<uint8_t> pixels = display->ReadPixels();
  ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
  // Row 4 is inside the quad, row 28 below its edge at 16; rows returned bottom first would swap
  // them.
  const uint8_t* top = &pixels[(4 * 64 + 10) * 4];
  const uint8_t* bottom = &pixels[(28 * 64 + 10) * 4];
  EXPECT_EQ(top[0], 255);
  EXPECT_EQ(top[1], 0);
  EXPECT_EQ(bottom[0], 0);
  GLint depthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  EXPECT_GE(depthBits, 24);
}

}  // namespace
}  // namespace vantoris
