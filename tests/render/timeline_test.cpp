/*
 * Checks how timeline entries become pixels, first as plain arithmetic and then through OpenGL.
 * The EntryRectTest tables need no window: they pass start and end rectangles through
 * InterpolateRect and, for scene views, on through RectViewport. The TimelineGlTest cases add
 * entries to a World, draw its list at a chosen time into a 640 x 480 window and read the pixels
 * back. Almost every expected value is exact, so a change in rounding or edge handling shows up
 * here.
 */
#include "render/timeline.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "support/render_fixture.h"
#include "render/show_frame.h"

namespace vantoris {
namespace {

using fixture::GlWindow;
using fixture::World;

constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kGreen[4] = {0, 1, 0, 1};
constexpr float kWhite[4] = {1, 1, 1, 1};

// Value initialisation zeroes the other fields; no times are needed because the progress goes to
// InterpolateRect separately.
TimelineEntry RectEntry(TimelineRect from, TimelineRect to) {
  TimelineEntry entry{};
  entry.startRect = from;
  entry.endRect = to;
  return entry;
}

// A TimelineRect lists left, right, top, bottom with inclusive edges; an EntryRect lists x0, y0,
// x1, y1 with the far edges one past the last unit. At progress 0.255 a left edge going from 0 to
// 100 gives 25.5, floored to 25, and a right edge going from 99 to 199 gives 124.5, floored to 124
// and then raised to 125.
struct RectCase {
  int screenWidth;
  TimelineRect from, to;
  float progress;
  EntryRect expected;
};

TEST(EntryRectTest, EdgesAreInclusiveAndTheTopEdgeIsNudgedAtTwoWidths) {
  const TimelineRect full = {0, 639, 0, 479};
  const RectCase cases[] = {
      {640, full, full, 0.0f, {0, 0, 640, 480}},
      {800, full, full, 0.7f, {0, 0, 640, 480}},
      {320, full, full, 0.0f, {0, 0.5f, 640, 480}},
      {1024, full, full, 1.0f, {0, 1.0f, 640, 480}},
      // Motion in whole units: floor of the interpolated edge.
      {640, {0, 99, 10, 20}, {100, 199, 10, 20}, 0.255f, {25, 10, 125, 21}},
      {640, {0, 99, 10, 20}, {100, 199, 10, 20}, 0.999f, {99, 10, 199, 21}},
      {640, {0, 99, 10, 20}, {100, 199, 10, 20}, 1.0f, {100, 10, 200, 21}},
      {640, {50, 60, 0, 479}, {10, 20, 0, 479}, 0.5f, {30, 0, 41, 480}},
  };
  for (const RectCase& c : cases) {
    const EntryRect r = InterpolateRect(RectEntry(c.from, c.to), c.progress, c.screenWidth);
    SCOPED_TRACE(testing::Message() << "width " << c.screenWidth << " progress " << c.progress);
    EXPECT_EQ(r.x0, c.expected.x0);
    EXPECT_EQ(r.y0, c.expected.y0);
    EXPECT_EQ(r.x1, c.expected.x1);
    EXPECT_EQ(r.y1, c.expected.y1);
  }
}

struct ViewportCase {
  int width, height;
  TimelineRect rect;
  Viewport expected;
};

TEST(EntryRectTest, SceneViewportsFollowTheWindowSize) {
  const TimelineRect full = {0, 639, 0, 479};
  // Rectangles scale from 640 x 480 and y counts up from the window's bottom. At 800 x 600, rows
  // 103 to 375 end at 376: 376 * 1.25 = 470 leaves y = 130, and 273 * 1.25 = 341.25 gives height
  // 341. At 1024 x 768 the nudged top leaves 479 * 1.6 = 766.4, hence 766.
  const ViewportCase cases[] = {
      {640, 480, full, {0, 0, 640, 480}},
      {800, 600, full, {0, 0, 800, 600}},
      {1024, 768, full, {0, 0, 1024, 766}},
      {320, 240, full, {0, 0, 320, 239}},
      {800, 600, {0, 639, 103, 375}, {0, 130, 800, 341}},
      {640, 480, {320, 639, 0, 239}, {320, 240, 320, 240}},
  };
  for (const ViewportCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const Viewport v =
        RectViewport(InterpolateRect(RectEntry(c.rect, c.rect), 0, c.width), c.width, c.height);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
  }
}

class TimelineGlTest : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so nothing is drawn without a window.
  void SetUp() override {
    if (!window.ok()) GTEST_SKIP() << window.error;
  }
  std::vector<uint8_t> Draw(int time) {
    window.Clear();
    DrawTimeline(window.state, world.head, time);
    return window.Pixels();
  }
  const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y) {
    return GlWindow::At(pixels, 640, x, y);
  }
  GlWindow window{640, 480};
  World world;
};

TEST_F(TimelineGlTest, RectangleCoversExactlyItsInclusiveEdges) {
  world.AddRect(0, 10, {100, 199, 50, 149}, kWhite);
  const auto pixels = Draw(5);
  EXPECT_EQ(At(pixels, 100, 50)[0], 255);
  EXPECT_EQ(At(pixels, 199, 149)[0], 255);
  EXPECT_EQ(At(pixels, 99, 50)[0], 0);
  EXPECT_EQ(At(pixels, 100, 49)[0], 0);
  EXPECT_EQ(At(pixels, 200, 100)[0], 0);
  EXPECT_EQ(At(pixels, 150, 150)[0], 0);
}

TEST_F(TimelineGlTest, LaterEntriesDrawOnTop) {
  world.AddRect(0, 100, {0, 639, 0, 479}, kRed);
  world.AddRect(0, 100, {0, 319, 0, 479}, kGreen);
  const auto pixels = Draw(50);
  EXPECT_EQ(At(pixels, 100, 100)[1], 255);
  EXPECT_EQ(At(pixels, 100, 100)[0], 0);
  EXPECT_EQ(At(pixels, 500, 100)[0], 255);
}

TEST_F(TimelineGlTest, WindowIsInclusiveAtBothEndsWithProgressZeroAndOne) {
  // Moves from the left edge to x = 600 and turns from red to green over its window.
  TimelineEntry& entry = world.AddRect(1000, 2000, {0, 9, 0, 9}, kRed);
  entry.endRect = {600, 609, 0, 9};
  for (int k = 0; k < 4; ++k) entry.endColor[k] = kGreen[k];

  EXPECT_EQ(At(Draw(999), 5, 5)[0], 0);
  auto pixels = Draw(1000);
  EXPECT_EQ(At(pixels, 5, 5)[0], 255);
  pixels = Draw(2000);
  EXPECT_EQ(At(pixels, 605, 5)[1], 255);
  EXPECT_EQ(At(pixels, 605, 5)[0], 0);
  EXPECT_EQ(At(pixels, 5, 5)[1], 0);
  EXPECT_EQ(At(Draw(2001), 605, 5)[1], 0);
}

TEST_F(TimelineGlTest, ClearTakesTheWholeBufferAndOnlyWhatItsFlagsSay) {
  world.AddRect(0, 10, {0, 639, 0, 479}, kRed);
  // The red at (300, 300) lies far outside this small rectangle, yet must go once the flag is set.
  // The reference is used after another AddRect, so World has to keep its entries in place.
  TimelineEntry& clear = world.AddEntry(kKindClear, 0, 10, {0, 9, 0, 9});
  world.AddRect(0, 10, {0, 9, 0, 9}, kGreen);

  auto pixels = Draw(0);  // both flags clear: nothing happens
  EXPECT_EQ(At(pixels, 300, 300)[0], 255);
  clear.clearColor = 1;
  pixels = Draw(0);
  EXPECT_EQ(At(pixels, 300, 300)[0], 0);
  EXPECT_EQ(At(pixels, 5, 5)[1], 255);
}

TEST_F(TimelineGlTest, EntriesThatNameNothingDrawNothing) {
  // A textured rectangle whose texture does not exist, a scene view without scene or camera, and
  // echoes and distortions of a capture slot beyond the 20 that exist.
  TimelineEntry& textured = world.AddRect(0, 10, {0, 639, 0, 479}, kWhite);
  textured.textured = 1;
  world.AddEntry(kKindSceneView, 0, 10);
  TimelineEntry& echo = world.AddEntry(kKindZoomEcho, 0, 10);
  // Slots run from 0 to 19, so 20 is the first that does not exist. With a count and spread of 1,
  // a lack of echoes cannot explain the black picture.
  echo.textureId = 20;
  echo.echoCount = 1;
  echo.echoSpread = 1;
  TimelineEntry& distortion = world.AddEntry(kKindDistortion, 0, 10);
  distortion.textureId = 25;
  TimelineEntry& capture = world.AddEntry(kKindCapture, 0, 10);
  capture.textureId = 20;
  const auto pixels = Draw(5);
  // Alpha is left out of the check. ASSERT stops at the first lit pixel and prints its index,
  // instead of reporting up to 307200 of them.
  for (size_t i = 0; i < pixels.size(); i += 4)
    ASSERT_EQ(pixels[i] | pixels[i + 1] | pixels[i + 2], 0) << i / 4;
}

TEST_F(TimelineGlTest, StateBetweenEntriesIsTheLoadingBarProjection) {
  world.AddRect(0, 10, {0, 9, 0, 9}, kRed);
  Draw(0);
  GLint mode = 0, viewport[4] = {};
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_EQ(mode, GL_PROJECTION);
  EXPECT_EQ(viewport[2], 640);
  // Elements 0 and 5 are the x and y scales: an 800 x 600 space although the window is 640 x 480,
  // with the minus sign making y run downwards.
  EXPECT_NEAR(projection[0], 2.0f / 800, 1e-7);
  EXPECT_NEAR(projection[5], -2.0f / 600, 1e-7);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(TimelineGlTest, ShowFrameDrawsTheTimelineAtTheClockModuloItsLength) {
  world.AddRect(0, 9, {0, 639, 0, 479}, kRed);
  window.Clear();
  DrawShowFrame(window.state, world.head, kTimelineLengthMs + 5);
  EXPECT_EQ(At(window.Pixels(), 10, 10)[0], 255);
  // The time wraps to 10, just past the entry's end at 9. No Clear comes before this call, so the
  // red of the previous frame goes only if DrawShowFrame clears for itself.
  DrawShowFrame(window.state, world.head, kTimelineLengthMs + 10);
  EXPECT_EQ(At(window.Pixels(), 10, 10)[0], 0);
}

}  // namespace
}  // namespace vantoris
