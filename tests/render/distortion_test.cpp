/*
 * Checks the picture distortions first as numbers and then as pixels. The numeric tests build a
 * jitter table from a fresh generator, pass it in a render state to FillDistortionGrid and compare
 * the nodes with an undistorted grid. The pixel tests need a GL window and are skipped without
 * one: they list a picture, a capture into a slot, a clear and a redraw from that slot, in that
 * order, and compare the frame with the plain picture.
 */
#include "render/distortion.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt_random.h"
#include "support/render_fixture.h"
#include "render/timeline.h"

namespace vantoris {
namespace {

using fixture::GlWindow;
using fixture::World;

// The same part of a 1024 texture as the capture window below, with y measured from the other end:
// 640 / 1024 is 0.625, and 1 - 480 / 1024 is 0.53125.
constexpr double kXMin = 0, kYMin = 0.53125, kXMax = 0.625, kYMax = 1.0;

// The window of a full-screen capture at 640 x 480.
constexpr float kS0 = 0, kT0 = 480.0f / 1024, kS1 = 640.0f / 1024, kT1 = 0;

// A newly constructed generator starts the same sequence each time, so every call yields the same
// table and exact values can be expected.
RenderState JitteredState() {
  RenderState state;
  CrtRandom random;
  BuildJitterTable(state, random, kXMin, kYMin, kXMax, kYMax);
  return state;
}

TEST(JitterTableTest, FirstNodeComesFromTheGeneratorsFirstTwoNumbers) {
  const RenderState state = JitteredState();
  // 41 would move x below xmin and is mirrored to X - xmin = 0; 18467 stays inside.
  EXPECT_EQ(state.jitterTable[0][0][0], 0.0);
  // This is 18467 / 32768 * 0.2 - 0.1: the number is scaled to a span of 0.1 either way. By the
  // same sum 41 gives about -0.09975, which would leave the window at x = 0.
  EXPECT_EQ(state.jitterTable[0][0][1], 0.012713623046875);
}

TEST(JitterTableTest, EveryOffsetIsSmallAndKeepsItsNodeInsideTheWindow) {
  const RenderState state = JitteredState();
  int moved = 0;
  for (int c = 0; c <= 64; ++c) {
    for (int r = 0; r <= 48; ++r) {
      const double X = kXMin + c * (1.0 / 64) * (kXMax - kXMin);
      const double Y = kYMin + (kYMax - kYMin) * r * (1.0 / 48);
      const double dx = state.jitterTable[c][r][0], dy = state.jitterTable[c][r][1];
      ASSERT_LE(std::fabs(dx), 0.1) << c << "," << r;
      ASSERT_LE(std::fabs(dy), 0.1) << c << "," << r;
      // The small tolerance allows for rounding in X + dx at nodes lying exactly on a border.
      ASSERT_GE(X + dx, kXMin - 1e-12);
      ASSERT_LE(X + dx, kXMax + 1e-12);
      ASSERT_GE(Y + dy, kYMin - 1e-12);
      ASSERT_LE(Y + dy, kYMax + 1e-12);
      if (dx != 0 || dy != 0) ++moved;
    }
  }
  // There are 65 * 49 = 3185 nodes. Without this check a table of zeros would satisfy all the
  // bounds above.
  EXPECT_GT(moved, 3000);
}

// The node's position with no distortion, from the window inset by 0.002.
TexCoord Undistorted(int c, int r) {
  // t falls from 0.46875 at row 0 to 0 at row 48, so moving inwards means subtracting at t0 but
  // adding at t1, the reverse of s.
  const double s0 = kS0 + 0.002, s1 = kS1 - 0.002, t0 = kT0 - 0.002, t1 = kT1 + 0.002;
  return {static_cast<float>(s0 + (s1 - s0) * c / 64.0), static_cast<float>(t0 + (t1 - t0) * r / 48.0)};
}

TEST(DistortionGridTest, EveryGridEffectAtPhaseZeroLeavesTheImageUndistorted) {
  const RenderState state = JitteredState();
  // These are the effects that work through a grid; 4 and 5 don't fill one, as a later test shows.
  for (int effect : {0, 1, 2, 3, 6, 7}) {
    SCOPED_TRACE(effect);
    DistortionGrid grid;
    ASSERT_TRUE(FillDistortionGrid(state, effect, 0.0f, kS0, kT0, kS1, kT1, grid));
    for (int c = 0; c <= 64; ++c) {
      for (int r = 0; r <= 48; ++r) {
        ASSERT_NEAR(grid.node[c][r].s, Undistorted(c, r).s, 2e-6) << c << "," << r;
        ASSERT_NEAR(grid.node[c][r].t, Undistorted(c, r).t, 2e-6) << c << "," << r;
      }
    }
  }
}

TEST(DistortionGridTest, PhaseIsClampedToZeroAndOne) {
  const RenderState state = JitteredState();
  for (int effect : {0, 2, 6, 7}) {
    SCOPED_TRACE(effect);
    DistortionGrid low, zero, high, one;
    FillDistortionGrid(state, effect, -0.7f, kS0, kT0, kS1, kT1, low);
    FillDistortionGrid(state, effect, 0.0f, kS0, kT0, kS1, kT1, zero);
    FillDistortionGrid(state, effect, 3.0f, kS0, kT0, kS1, kT1, high);
    FillDistortionGrid(state, effect, 1.0f, kS0, kT0, kS1, kT1, one);
    // The comparison is bit for bit, with no tolerance: phase -0.7 has to take exactly the path of
    // 0, and 3.0 that of 1.
    EXPECT_EQ(std::memcmp(&low, &zero, sizeof low), 0);
    EXPECT_EQ(std::memcmp(&high, &one, sizeof high), 0);
  }
}

// At half phase the table's offset is added in full, whereas at phase 0 none of it is.
TEST(DistortionGridTest, JitterAtHalfPhaseMovesEachNodeByItsOffsetClampedIntoTheWindow) {
  const RenderState state = JitteredState();
  DistortionGrid grid;
  FillDistortionGrid(state, 3, 0.5f, kS0, kT0, kS1, kT1, grid);
  const double s0 = kS0 + 0.002, s1 = kS1 - 0.002, t0 = kT0 - 0.002, t1 = kT1 + 0.002;
  int clamped = 0;
  for (int c = 0; c <= 64; ++c) {
    for (int r = 0; r <= 48; ++r) {
      const TexCoord base = Undistorted(c, r);
      double s = base.s + state.jitterTable[c][r][0], t = base.t + state.jitterTable[c][r][1];
      const double rawS = s, rawT = t;
      s = std::min(std::max(s, s0), s1);
      // t0 is the larger bound here, so min goes with t0 and max with t1, opposite to the clamp of
      // s.
      t = std::max(std::min(t, t0), t1);
      if (s != rawS || t != rawT) ++clamped;
      ASSERT_NEAR(grid.node[c][r].s, s, 2e-6) << c << "," << r;
      ASSERT_NEAR(grid.node[c][r].t, t, 2e-6) << c << "," << r;
    }
  }
  EXPECT_GT(clamped, 0);  // the edges of the window are reached
}

TEST(DistortionGridTest, TwirlSparesTheCornersAndTheLensCentresOnTheWindow) {
  const RenderState state = JitteredState();
  DistortionGrid twirl, lens;
  FillDistortionGrid(state, 6, 1.0f, kS0, kT0, kS1, kT1, twirl);
  for (auto [c, r] : {std::pair{0, 0}, {64, 0}, {0, 48}, {64, 48}}) {
    EXPECT_NEAR(twirl.node[c][r].s, Undistorted(c, r).s, 2e-6);
    EXPECT_NEAR(twirl.node[c][r].t, Undistorted(c, r).t, 2e-6);
  }
  // An interior node must move visibly, or a twirl that did nothing would pass the corner checks.
  EXPECT_GT(std::fabs(twirl.node[40][30].s - Undistorted(40, 30).s), 1e-3);

  FillDistortionGrid(state, 2, 0.5f, kS0, kT0, kS1, kT1, lens);
  const float cs = (kS0 + kS1) / 2, ct = (kT0 + kT1) / 2;
  // Node (32, 24) is the middle of the 64 by 48 cells, so it has to stay at the window's centre,
  // (0.3125, 0.234375).
  EXPECT_NEAR(lens.node[32][24].s, cs, 1e-6);
  EXPECT_NEAR(lens.node[32][24].t, ct, 1e-6);
  // Near the centre nodes are pushed outwards in texture space.
  EXPECT_GT(std::fabs(lens.node[36][24].s - cs), std::fabs(Undistorted(36, 24).s - cs));
}

TEST(DistortionGridTest, OnlyGridEffectsFillAGrid) {
  const RenderState state = JitteredState();
  DistortionGrid grid;
  // Effects 4 and 5 lie within the known range but have no grid; -1, 8 and 255 lie outside it.
  // Both kinds are refused through the return value.
  for (int effect : {-1, 4, 5, 8, 255})
    EXPECT_FALSE(FillDistortionGrid(state, effect, 0.5f, kS0, kT0, kS1, kT1, grid));
}

// Captures a four-colour picture and redraws it through echoes and distortions.
class CaptureTest : public testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override {
    if (!window.ok()) GTEST_SKIP() << window.error;
    CrtRandom random;
    // The table goes into the window's own state, because DrawTimeline takes its offsets from
    // there.
    BuildJitterTable(window.state, random, kXMin, kYMin, kXMax, kYMax);
  }
  // Four blocks and a bar, then a capture into slot 3.
  void AddPicture() {
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1},
                white[4] = {1, 1, 1, 1}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    world.AddRect(0, 100, {0, 319, 0, 239}, red);
    world.AddRect(0, 100, {320, 639, 0, 239}, green);
    world.AddRect(0, 100, {0, 319, 240, 479}, blue);
    world.AddRect(0, 100, {320, 639, 240, 479}, white);
    world.AddRect(0, 100, {200, 439, 100, 139}, grey);
    // Entries are drawn in list order, so the capture has to follow the rectangles it is to hold.
    world.AddEntry(kKindCapture, 0, 100).textureId = 3;
  }
  std::vector<uint8_t> Draw() {
    window.Clear();
    // Clock 50 is halfway through the 0 to 100 span that the entries here use.
    DrawTimeline(window.state, world.head, 50);
    return window.Pixels();
  }
  // The test's own entries are swapped aside while the plain picture is drawn, then swapped back,
  // so a test can call this at any point without changing its world.
  std::vector<uint8_t> Original() {
    World picture;
    std::swap(picture, world);
    AddPicture();
    auto pixels = Draw();
    std::swap(picture, world);
    return pixels;
  }
  // Share of pixels whose colour differs from the reference by more than a few levels.
  static double DifferentShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t different = 0;
    // Pixels are four bytes; alpha is ignored and the worst of the three colours decides. At 640 x
    // 480 a share of 0.01 is 3072 pixels, which leaves room for small differences along edges.
    for (size_t i = 0; i < a.size(); i += 4) {
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[i + k] - b[i + k]));
      if (worst > 24) ++different;
    }
    return static_cast<double>(different) / (a.size() / 4);
  }
  TimelineEntry& AddRedraw(int kind) {
    // The clear stands between the capture and the redraw. Without it the first picture would
    // remain on screen and hide a redraw that draws nothing.
    world.AddEntry(kKindClear, 0, 100).clearColor = 1;
    TimelineEntry& entry = world.AddEntry(kind, 0, 100);
    entry.textureId = 3;
    return entry;
  }

  GlWindow window{GetParam().first, GetParam().second};
  World world;
};

TEST_P(CaptureTest, OneEchoReproducesTheCapturedImageAndNoEchoDrawsNothing) {
  const auto original = Original();
  AddPicture();
  TimelineEntry& echo = AddRedraw(kKindZoomEcho);
  echo.echoCount = 1;
  echo.echoSpread = 2;
  EXPECT_LT(DifferentShare(Draw(), original), 0.01);
  echo.echoSpread = 0;  // no zoom to divide by: the first echo is still the capture itself
  EXPECT_LT(DifferentShare(Draw(), original), 0.01);
  echo.echoCount = 0;
  const auto nothing = Draw();
  // With no echoes the cleared black must remain in every pixel, which also proves that the clear
  // in AddRedraw takes effect.
  for (size_t i = 0; i < nothing.size(); i += 4) ASSERT_EQ(nothing[i] | nothing[i + 1] | nothing[i + 2], 0);
}

TEST_P(CaptureTest, EchoesZoomIntoTheCentreAndFade) {
  AddPicture();
  TimelineEntry& echo = AddRedraw(kKindZoomEcho);
  // Source and destination are both taken in full, so the echoes add up and each one's share can
  // be read from a pixel.
  echo.blendSrc = GL_ONE;
  echo.blendDst = GL_ONE;
  echo.echoCount = 2;
  echo.echoSpread = 0.5f;  // the second echo shows the central half, at 19/20 of the colour
  const auto pixels = Draw();
  const int w = GetParam().first, h = GetParam().second;
  // Near the top-left corner: red from echo 0, and the grey bar's centre from echo 1 enlarged.
  // Near the top-left corner both echoes show the red block: the quadrants look alike zoomed.
  const uint8_t* corner = GlWindow::At(pixels, w, w / 20, h / 20);
  EXPECT_EQ(corner[0], 255);
  EXPECT_LE(corner[1], 2);
  // Echo 1 enlarges the grey bar (x 200..439, y 100..139) to x 80..558, y -40..38 of the screen,
  // where it adds 19/20 of its grey to echo 0's red.
  const uint8_t* bar = GlWindow::At(pixels, w, w * 100 / 640, h * 20 / 480);
  // Red is full from echo 0 already, so the addition is cut off at 255. Green and blue come from
  // echo 1 alone, about 121.
  EXPECT_EQ(bar[0], 255);
  EXPECT_NEAR(bar[1], 0.5 * 0.95 * 255, 4);
  EXPECT_NEAR(bar[2], 0.5 * 0.95 * 255, 4);
}

TEST_P(CaptureTest, EveryEffectAtPhaseZeroShowsTheUndistortedImage) {
  const auto original = Original();
  for (int effect = 0; effect <= 7; ++effect) {
    // Effect 5 draws nothing, so after the clear it would leave black instead of the picture.
    if (effect == 5) continue;
    SCOPED_TRACE(effect);
    world = World();
    AddPicture();
    AddRedraw(kKindDistortion).effect = effect;
    EXPECT_LT(DifferentShare(Draw(), original), 0.02);
  }
}

TEST_P(CaptureTest, EffectFiveAndUnknownEffectsLeaveTheScreenUnchanged) {
  const auto original = Original();
  for (int effect : {5, 9}) {
    world = World();
    AddPicture();
    // The entry is added without the clear of AddRedraw: the picture stays on screen, and exact
    // equality shows that the effect touched no pixel.
    TimelineEntry& entry = world.AddEntry(kKindDistortion, 0, 100);
    entry.textureId = 3;
    entry.effect = effect;
    entry.phaseFrom = entry.phaseTo = 0.5f;
    EXPECT_EQ(Draw(), original) << effect;
  }
}

TEST_P(CaptureTest, DistortionsAtHalfPhaseMoveThePicture) {
  const auto original = Original();
  for (int effect : {1, 2, 3, 4, 7}) {
    SCOPED_TRACE(effect);
    world = World();
    AddPicture();
    TimelineEntry& entry = AddRedraw(kKindDistortion);
    entry.effect = effect;
    entry.phaseFrom = entry.phaseTo = 0.5f;
    // The bound is low because the picture is mostly flat colour: a moved pixel differs only near
    // a border between blocks.
    EXPECT_GT(DifferentShare(Draw(), original), 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CaptureTest,
                         testing::Values(std::pair{640, 480}, std::pair{1024, 768}, std::pair{320, 240}),
                         [](const auto& info) {
                           // The window size becomes the test's suffix, for instance 640x480,
                           // which keeps to the letters and digits such names allow.
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace vantoris
