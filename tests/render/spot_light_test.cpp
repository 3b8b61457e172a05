// A spot light as an author writes it, through the compiler, the loader and the scene's drawing:
// the OpenGL light it becomes (read back) and the lit cone it casts on a wall, against figures
// worked by hand from the fixed-function lighting formula.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <filesystem>

#include "io/png_file.h"
#include "loader/load_production.h"
#include "model/production.h"
#include "offline/headless_display.h"
#include "render/scene_render.h"
#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

// A wall facing the camera (a flat grid in the z = 0 plane, fine enough that per-vertex lighting
// follows the cone) lit only by a spot 5 units in front of it, pointing at it. The camera sits
// 10 units in front: at 160 x 120 with a 60 degree view, one unit of the wall is
// 60 / (10 tan 30) = 10.4 pixels.
constexpr const char* kSpotShow =
    "realSize: 4\n"
    "scenes:\n"
    "  - name: wall\n"
    "    lights:\n"
    "      - {type: spot, diffuse: [0.8, 0.8, 0.8], position: [0, 0, -5], attenuation: [2, 0, 0],\n"
    "         spot: {direction: [0, 0, 1], exponent: 20, cutoff: 20}}\n"
    "    objects:\n"
    "      - {name: grid, type: grid, columns: 96, rows: 96, scale: [20, 1, 20], rotate: [90, 0, 0],\n"
    "         color: [255, 255, 255]}\n"
    "    cameras: [{name: front, keys: [{time: 0, eye: [0, 0, -10], target: [0, 0, 0], fov: 60}]}]\n"
    "    animSets: [{name: still}]\n"
    "timeline:\n"
    "  - {kind: scene, start: 0, end: 3000, scene: wall}\n";

constexpr double kPixelsPerUnit = 60 / (10 * 0.57735026919);

// The red channel the fixed-function formula gives the wall at distance r (units) from the
// cone's axis: ambient (the global 0.2 times the default material's 0.2) plus the spot's
// diffuse 0.8 times cos(incidence), times cos(angle off the axis)^20 inside the 20 degree
// cut-off, over the constant attenuation 2.
double WallLevel(double r) {
  const double angle = std::atan2(r, 5.0);
  const double lit = angle <= 20 * M_PI / 180 ? 0.8 * std::cos(angle) * std::pow(std::cos(angle), 20) / 2 : 0;
  return 255 * (0.04 + lit);
}

class SpotLightTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("spot-light");
    test::WriteText(dir_ + "/spot.yaml", kSpotShow);
    const test::ToolRun compiled = test::RunTool(dir_, "compile spot.yaml -o spot.bin");
    ASSERT_EQ(compiled.status, 0) << compiled.err;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(SpotLightTest, TheLoadedSpotBecomesAnOpenGlSpotLight) {
  std::string error;
  auto display = HeadlessDisplay::Create(16, 16, &error);
  if (!display) GTEST_SKIP() << error;
  const std::string blob = test::ReadText(dir_ + "/spot.bin");
  Production production;
  ASSERT_TRUE(LoadProductionData(production, reinterpret_cast<const uint8_t*>(blob.data()), blob.size(),
                                 LoadOptions{}, &error))
      << error;
  const Scene* scene = FindScene(production, 0);
  ASSERT_NE(scene, nullptr);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();  // eye space is world space: the values read back are the ones written
  SetLights(*scene);
  auto read = [](GLenum name, int n) {
    std::vector<float> v(4, -99.0f);
    glGetLightfv(GL_LIGHT0, name, v.data());
    v.resize(static_cast<size_t>(n));
    return v;
  };
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_EQ(read(GL_POSITION, 4), (std::vector<float>{0, 0, -5, 1})) << "a spot light has a position, w = 1";
  EXPECT_EQ(read(GL_SPOT_DIRECTION, 3), (std::vector<float>{0, 0, 1}));
  EXPECT_EQ(read(GL_SPOT_CUTOFF, 1)[0], 20.0f);
  EXPECT_EQ(read(GL_SPOT_EXPONENT, 1)[0], 20.0f);
  EXPECT_EQ(read(GL_CONSTANT_ATTENUATION, 1)[0], 2.0f);
  EXPECT_EQ(read(GL_LINEAR_ATTENUATION, 1)[0], 0.0f);
  EXPECT_EQ(read(GL_QUADRATIC_ATTENUATION, 1)[0], 0.0f);
  EXPECT_NEAR(read(GL_DIFFUSE, 1)[0], 0.8f, 0.003f);
}

TEST_F(SpotLightTest, TheWallIsLitInsideTheConeFallingOffAndDarkOutside) {
  const test::ToolRun run = test::RunTool(dir_, "frames --at 1000 --size 160x120 --production spot.bin --out frames");
  ASSERT_EQ(run.status, 0) << run.err;
  PngImage picture;
  std::string error;
  ASSERT_TRUE(ReadPng(dir_ + "/frames/frame_001000.png", &picture, &error)) << error;
  ASSERT_EQ(picture.width, 160);
  auto red = [&](int x, int y) { return picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4]; };
  // Along the horizontal and vertical lines through the centre, from the axis out past the
  // cut-off (1.82 units, 19 pixels): inside the cone the hand-worked level within a few steps,
  // outside it only the ambient light.
  for (const int offset : {0, 4, 8, 12, 15, 24, 30, 45}) {
    SCOPED_TRACE(offset);
    const double expected = WallLevel(offset / kPixelsPerUnit);
    const double tolerance = offset >= 24 ? 2 : 6;
    for (const auto& [x, y] : {std::pair{80 + offset, 60}, std::pair{80 - offset, 60}, std::pair{80, 60 + offset},
                               std::pair{80, 60 - offset}})
      EXPECT_NEAR(red(x, y), expected, tolerance) << "at " << x << ", " << y;
  }
}

}  // namespace
}  // namespace vantoris
