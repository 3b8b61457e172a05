#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "math/matrix4.h"
#include "render/display_lists.h"
#include "support/render_fixture.h"
#include "render/scene_render.h"
#include "render/timeline.h"

namespace vantoris {
namespace {

using fixture::GlWindow;
using fixture::World;

Vec3 DrawnAt(const SceneObject& object, Vec3 point) {
  Matrix4 m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[4 * r + c] = object.drawMatrix[4 * c + r];
  return TransformPoint(m, point);
}

void ExpectNear(Vec3 actual, Vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5);
  EXPECT_NEAR(actual.y, expected.y, 1e-5);
  EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

struct RootCase {
  const char* name;
  Vec3 position, axis;
  float angle;
  Vec3 scale;
  bool keyed;
  Vec3 origin, unitX;  // where (0, 0, 0) and (1, 0, 0) of the object are drawn
};

TEST(SceneAnimationTest, RootObjectsAreDrawnWithRestPlacementTimesAnimation) {
  const RootCase cases[] = {
      // The translation acts before the rotation.
      {"translate then rotate", {1, 0, 0}, {0, 0, 1}, 90, {1, 1, 1}, true, {0, 1, 0}, {0, 2, 0}},
      {"zero axis is no rotation", {1, 0, 0}, {0, 0, 0}, 90, {1, 1, 1}, true, {1, 0, 0}, {2, 0, 0}},
      {"scale acts last", {1, 0, 0}, {0, 0, 1}, 0, {2, 3, 1}, true, {2, 0, 0}, {4, 0, 0}},
      {"no keys: identity animation", {5, 5, 5}, {0, 0, 1}, 45, {2, 2, 2}, false, {0, 0, 0}, {1, 0, 0}},
  };
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Scene& scene = world.AddScene(0);
    SceneObject& object = world.AddObject(scene, 1, -1);
    world.AddAnim(object, 0, c.position, c.axis, c.angle, c.scale, nullptr, c.keyed);
    AnimateScene(scene, 0, 0);
    UpdateHierarchy(scene, -1, nullptr);
    ExpectNear(DrawnAt(object, {0, 0, 0}), c.origin);
    ExpectNear(DrawnAt(object, {1, 0, 0}), c.unitX);
  }
}

TEST(SceneAnimationTest, AnimationSetIsChosenByIdAndColourTracksOverwriteTheColour) {
  World world;
  Scene& scene = world.AddScene(0);
  SceneObject& object = world.AddObject(scene, 1, -1);
  const float blue[4] = {0, 0, 1, 0.5f};
  world.AddAnim(object, 3, {0, 2, 0}, {0, 0, 1}, 0, {1, 1, 1}, blue);
  world.AddAnim(object, 4, {7, 0, 0}, {0, 0, 1}, 0);
  AnimateScene(scene, 0, 3);
  UpdateHierarchy(scene, -1, nullptr);
  ExpectNear(DrawnAt(object, {0, 0, 0}), {0, 2, 0});
  EXPECT_EQ(object.color[2], 1.0f);
  EXPECT_EQ(object.color[3], 0.5f);
  EXPECT_EQ(FindObjectAnim(object, 9), nullptr);
}

TEST(SceneAnimationTest, PathObjectsKeepTheirAnimationMatrixUntouched) {
  World world;
  Scene& scene = world.AddScene(0);
  SceneObject& path = world.AddObject(scene, 1, -1, 9);
  world.AddAnim(path, 0, {1, 0, 0}, {0, 0, 1}, 0);
  AnimateScene(scene, 0, 0);
  UpdateHierarchy(scene, -1, nullptr);
  for (float v : path.animMatrix.m) EXPECT_EQ(v, 0.0f);
  for (float v : path.drawMatrix) EXPECT_EQ(v, 0.0f);
}

TEST(SceneAnimationTest, ChildIsDrawnWithParentsDrawingMatrixTimesItsPlacementRelativeToIt) {
  World world;
  Scene& scene = world.AddScene(0);
  SceneObject& parent = world.AddObject(scene, 1, -1);
  SceneObject& child = world.AddObject(scene, 2, 1);
  SceneObject& orphan = world.AddObject(scene, 3, 77);  // its parent does not exist
  Matrix4 placement;
  MakeTranslation(5, 0, 0, placement);
  SetObjectMatrix(parent, placement);
  MakeTranslation(6, 0, 0, placement);
  SetObjectMatrix(child, placement);
  MakeTranslation(0, 0, 9, placement);
  SetObjectMatrix(orphan, placement);
  world.AddAnim(parent, 0, {0, 0, 0}, {0, 0, 1}, 90);
  world.AddAnim(child, 0, {0, 0, 0}, {0, 0, 1}, 90);
  world.AddAnim(orphan, 0, {1, 0, 0}, {0, 0, 1}, 0);

  AnimateScene(scene, 0, 0);
  UpdateHierarchy(scene, -1, nullptr);
  // The parent turns a quarter about its own origin at (5, 0, 0); the child, one unit to its right,
  // swings round to (5, 1, 0), and with its own quarter turn on top its +x points along -x.
  ExpectNear(DrawnAt(parent, {1, 0, 0}), {5, 1, 0});
  ExpectNear(DrawnAt(child, {0, 0, 0}), {5, 1, 0});
  ExpectNear(DrawnAt(child, {1, 0, 0}), {4, 1, 0});
  // Rest matrices are restored; an object whose parent chain reaches no root keeps its matrix.
  EXPECT_EQ(child.localMatrix.m[3], 6.0f);
  ExpectNear(DrawnAt(orphan, {0, 0, 0}), {0, 0, 9});

  // A parent without animation leaves the child at its own rest placement times its animation.
  parent.anims = nullptr;
  AnimateScene(scene, 0, 0);
  UpdateHierarchy(scene, -1, nullptr);
  ExpectNear(DrawnAt(child, {1, 0, 0}), {6, 1, 0});
}

TEST(SceneAnimationTest, DuplicateIdsThatLoopTheHierarchyDoNotHang) {
  World world;
  Scene& scene = world.AddScene(0);
  world.AddObject(scene, 1, -1);
  world.AddObject(scene, 1, 1);  // its own parent through the duplicate id
  UpdateHierarchy(scene, -1, nullptr);
  SUCCEED();
}

// Leaves `value` in the stack memory that the next call's locals will occupy.
[[gnu::noinline]] void FillStack(float value) {
  volatile float junk[4096];
  for (volatile float& f : junk) f = value;
}

// A parent whose rest matrix cannot be inverted (scale 0) still gives its child one defined
// placement, whatever the stack held before.
TEST(SceneAnimationTest, ASingularParentGivesItsChildADefinedPlacement) {
  World world;
  Scene& scene = world.AddScene(0);
  SceneObject& parent = world.AddObject(scene, 1, -1);
  SceneObject& child = world.AddObject(scene, 2, 1);
  Matrix4 placement;
  MakeTranslation(5, 0, 0, placement);
  for (int k : {0, 5, 10}) placement.m[k] = 0.0f;  // flattened to a point
  SetObjectMatrix(parent, placement);
  MakeTranslation(6, 0, 0, placement);
  SetObjectMatrix(child, placement);
  float first[16];
  for (float poison : {std::nanf(""), 1e30f}) {
    const Matrix4 parentRest = parent.localMatrix, childRest = child.localMatrix;
    FillStack(poison);
    UpdateHierarchy(scene, -1, nullptr);
    for (int k = 0; k < 16; ++k) {
      EXPECT_TRUE(std::isfinite(child.drawMatrix[k])) << "entry " << k << " after a stack of " << poison;
      if (poison != poison) first[k] = child.drawMatrix[k];
      else EXPECT_EQ(child.drawMatrix[k], first[k]) << "entry " << k;
    }
    parent.localMatrix = parentRest;
    child.localMatrix = childRest;
  }
}

class SceneGlTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!window.ok()) GTEST_SKIP() << window.error;
  }
  // Orthographic unit view of the z = 0 plane, x right and y down, for drawing lists directly.
  void PlaneView() {
    window.Clear();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, 3, -3, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
  }
  std::vector<uint8_t> Call(GLuint list) {
    PlaneView();
    glCallList(list);
    return window.Pixels();
  }
  const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y) {
    return GlWindow::At(pixels, window.state.screenWidth, x, y);
  }
  // Screen pixels of the plane points (-2, 0) and (2, 0) in PlaneView at 640 x 480.
  static constexpr int kLeftX = 160, kRightX = 480, kMidY = 240;

  GlWindow window{640, 480};
  World world;
};

TEST_F(SceneGlTest, OpaqueAndTranslucentFacesGoToSeparateLists) {
  Scene& scene = world.AddScene(0);
  SceneObject& object = world.AddObject(scene, 1, -1);
  world.SetSquares(object, {{-2, 0, 0.5f, {1, 1, 1, 1}}, {2, 0, 0.5f, {1, 1, 1, 0.5f}}});
  BuildDisplayLists(&scene);
  auto solid = Call(object.solidList);
  EXPECT_EQ(At(solid, kLeftX, kMidY)[0], 255);
  EXPECT_EQ(At(solid, kRightX, kMidY)[0], 0);
  auto additive = Call(object.additiveList);
  EXPECT_EQ(At(additive, kLeftX, kMidY)[0], 0);
  EXPECT_EQ(At(additive, kRightX, kMidY)[0], 255);
}

TEST_F(SceneGlTest, TexturedFacesBindTheirOwnTextureAndTextureZeroDrawsUntextured) {
  const GLuint red = fixture::MakeTexture(0xFF0000FF), green = fixture::MakeTexture(0x00FF00FF);
  Scene& scene = world.AddScene(0);
  SceneObject& textured = world.AddObject(scene, 1, -1);
  textured.typeFlags |= kFlagTextured;
  // Red, green, red again, then a face without texture, left to right at x = -3, -1, 1, 3.
  const uint32_t order[4] = {red, green, red, 0};
  std::vector<World::Square> squares;
  for (int i = 0; i < 4; ++i) squares.push_back({-3.0f + 2 * i, 0, 0.5f, {1, 1, 1, 1}, order[i]});
  world.SetSquares(textured, squares);
  // The same faces in an object without the textured flag compile no texture commands.
  SceneObject& plain = world.AddObject(scene, 2, -1);
  world.SetSquares(plain, squares);
  BuildDisplayLists(&scene);

  struct Expected {
    uint8_t r, g, b;
  };
  const Expected withTextures[4] = {{255, 0, 0}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
  glDisable(GL_TEXTURE_2D);
  const auto pixels = Call(textured.solidList);
  for (int i = 0; i < 4; ++i) {
    const uint8_t* p = At(pixels, 80 + 160 * i, kMidY);
    EXPECT_EQ(p[0], withTextures[i].r) << i;
    EXPECT_EQ(p[1], withTextures[i].g) << i;
    EXPECT_EQ(p[2], withTextures[i].b) << i;
  }
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));  // the last face turned texturing off again

  // Texturing left on by someone else stays on: the plain object's list does not touch it.
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, green);
  const auto plainPixels = Call(plain.solidList);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(At(plainPixels, 80 + 160 * i, kMidY)[0], 0) << i;
  glDisable(GL_TEXTURE_2D);
}

TEST_F(SceneGlTest, SphereMapListHoldsFacesOnlyWithTheSecondTextureFlag) {
  const GLuint blue = fixture::MakeTexture(0x0000FFFF);
  Scene& scene = world.AddScene(0);
  SceneObject& plain = world.AddObject(scene, 1, -1);
  SceneObject& shiny = world.AddObject(scene, 2, -1);
  shiny.typeFlags |= kFlagTexture2;
  world.SetSquares(plain, {{-2, 0, 0.5f, {1, 1, 1, 1}, 0, blue}});
  world.SetSquares(shiny, {{2, 0, 0.5f, {1, 1, 1, 1}, 0, blue}});
  BuildDisplayLists(&scene);
  glEnable(GL_TEXTURE_2D);
  const auto none = Call(plain.sphereMapList);
  for (size_t i = 0; i < none.size(); i += 4) ASSERT_EQ(none[i + 2], 0);
  const auto some = Call(shiny.sphereMapList);
  EXPECT_EQ(At(some, kRightX, kMidY)[2], 255);
  glDisable(GL_TEXTURE_2D);
}

TEST_F(SceneGlTest, LightSlotsFollowTheSceneAndSlotSevenNeverLights) {
  Scene& scene = world.AddScene(0);
  World::AddFrontLight(scene, 2);
  scene.lights[7].enabled = 1;  // an eighth light record: its slot names no OpenGL light
  scene.lights[7].diffuse[0] = 1;
  glEnable(GL_LIGHT3);  // left on from elsewhere: a disabled slot turns it off
  glEnable(GL_LIGHT7);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  SetLights(scene);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT7));  // untouched: slot 7 has no light of its own
  GLfloat position[4], specular[4], cutoff = 0;
  glGetLightfv(GL_LIGHT2, GL_POSITION, position);
  glGetLightfv(GL_LIGHT2, GL_SPECULAR, specular);
  glGetLightfv(GL_LIGHT2, GL_SPOT_CUTOFF, &cutoff);
  EXPECT_EQ(position[2], -1.0f);
  EXPECT_EQ(position[3], 0.0f);  // directional
  EXPECT_EQ(specular[0], 1.0f);  // the diffuse colour doubles as the specular one
  EXPECT_EQ(cutoff, 180.0f);
  GLfloat slot7[4];
  glGetLightfv(GL_LIGHT7, GL_DIFFUSE, slot7);
  EXPECT_EQ(slot7[0], 0.0f);  // GL_LIGHT7's default diffuse: nothing was loaded into it
  while (glGetError() != GL_NO_ERROR) {
  }
}

// Every field of a light reaches its own OpenGL parameter (the diffuse colour is also the
// specular one); all values differ, so any two fields exchanged show.
TEST_F(SceneGlTest, SetLightsHandsEachFieldToItsParameter) {
  Scene scene{};
  Light& light = scene.lights[0];
  light.glLight = GL_LIGHT0;
  light.enabled = 1;
  const float ambient[4] = {0.1f, 0.2f, 0.3f, 0.4f}, diffuse[4] = {0.5f, 0.6f, 0.7f, 0.8f};
  const float position[4] = {1, 2, 3, 0};
  for (int k = 0; k < 4; ++k) {
    light.ambient[k] = ambient[k];
    light.diffuse[k] = diffuse[k];
    light.position[k] = position[k];
  }
  light.spotDirection[0] = 0.25f;
  light.spotDirection[1] = -0.5f;
  light.spotDirection[2] = 0.75f;
  light.spotExponent = 7;
  light.spotCutoff = 45;
  light.constantAttenuation = 1.5f;
  light.linearAttenuation = 0.25f;
  light.quadraticAttenuation = 0.125f;
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();  // positions are stored in eye space through the current model-view matrix
  SetLights(scene);
  auto vector = [](GLenum name, int n) {
    std::vector<float> v(4, -99.0f);
    glGetLightfv(GL_LIGHT0, name, v.data());
    v.resize(static_cast<size_t>(n));
    return v;
  };
  EXPECT_EQ(vector(GL_AMBIENT, 4), std::vector<float>(ambient, ambient + 4));
  EXPECT_EQ(vector(GL_DIFFUSE, 4), std::vector<float>(diffuse, diffuse + 4));
  EXPECT_EQ(vector(GL_SPECULAR, 4), std::vector<float>(diffuse, diffuse + 4));
  EXPECT_EQ(vector(GL_POSITION, 4), std::vector<float>(position, position + 4));
  EXPECT_EQ(vector(GL_SPOT_DIRECTION, 3), (std::vector<float>{0.25f, -0.5f, 0.75f}));
  EXPECT_EQ(vector(GL_SPOT_EXPONENT, 1)[0], 7);
  EXPECT_EQ(vector(GL_SPOT_CUTOFF, 1)[0], 45);
  EXPECT_EQ(vector(GL_CONSTANT_ATTENUATION, 1)[0], 1.5f);
  EXPECT_EQ(vector(GL_LINEAR_ATTENUATION, 1)[0], 0.25f);
  EXPECT_EQ(vector(GL_QUADRATIC_ATTENUATION, 1)[0], 0.125f);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1)) << "a disabled slot is switched off";
}

class SceneViewTest : public SceneGlTest {
 protected:
  // A red square two units right of the origin and a green one two units below it, lit from the
  // camera's side, seen from (0, 0, -10).
  Scene& MakeScene(float roll = 0, bool keyedCamera = true) {
    Scene& scene = world.AddScene(0);
    World::AddFrontLight(scene);
    SceneObject& red = world.AddObject(scene, 1, -1);
    SceneObject& green = world.AddObject(scene, 2, -1);
    red.color[1] = red.color[2] = 0;
    green.color[0] = green.color[2] = 0;
    world.SetSquares(red, {{2, 0, 0.5f, {1, 0, 0, 1}}});
    world.SetSquares(green, {{0, 2, 0.5f, {0, 1, 0, 1}}});
    BuildDisplayLists(&scene);
    camera = &world.AddCamera(scene, 0, {0, 0, -10}, {0, 0, 0}, 60, roll, keyedCamera);
    return scene;
  }
  TimelineEntry& AddView(Scene& scene, TimelineRect rect = {0, 639, 0, 479}) {
    TimelineEntry& entry = world.AddEntry(kKindSceneView, 0, 100, rect);
    entry.scene = &scene;
    entry.camera = camera;
    return entry;
  }
  std::vector<uint8_t> DrawAt(int time) {
    window.Clear();
    DrawTimeline(window.state, world.head, time);
    return window.Pixels();
  }
  // Centre of mass of the pixels whose channel is bright.
  static std::pair<double, double> Centre(const std::vector<uint8_t>& pixels, int width, int channel) {
    double sx = 0, sy = 0, n = 0;
    for (size_t i = 0; i < pixels.size() / 4; ++i) {
      if (pixels[i * 4 + channel] < 200 || pixels[i * 4 + (channel + 1) % 3] > 50) continue;
      sx += static_cast<double>(i % width);
      sy += static_cast<double>(i / width);
      ++n;
    }
    return n ? std::make_pair(sx / n, sy / n) : std::make_pair(-1.0, -1.0);
  }
  AnimNode* camera = nullptr;
};

TEST_F(SceneViewTest, CameraShowsPlusXToTheRightAndPlusYDownAndRollTurnsTheView) {
  struct Case {
    float roll;
    int redSide, greenSide;  // +1: right of / below the centre, -1: left of / above it
  } cases[] = {{0, 1, 1}, {127.5f, -1, -1}, {255, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    world = World();
    Scene& scene = MakeScene(c.roll);
    AddView(scene);
    const auto pixels = DrawAt(50);
    const auto red = Centre(pixels, 640, 0), green = Centre(pixels, 640, 1);
    ASSERT_GE(red.first, 0);
    ASSERT_GE(green.first, 0);
    EXPECT_GT(c.redSide * (red.first - 320), 50);
    EXPECT_NEAR(red.second, 240, 2);
    EXPECT_GT(c.greenSide * (green.second - 240), 50);
    EXPECT_NEAR(green.first, 320, 2);
  }
}

TEST_F(SceneViewTest, LitOpaqueFaceAndAdditiveTranslucentFaceOnTop) {
  Scene& scene = world.AddScene(0);
  World::AddFrontLight(scene);
  SceneObject& back = world.AddObject(scene, 1, -1);
  SceneObject& front = world.AddObject(scene, 2, -1);
  back.color[1] = back.color[2] = 0;
  front.color[0] = front.color[2] = 0;
  front.color[3] = 0.5f;
  world.SetSquares(back, {{0, 0, 1, {1, 0, 0, 1}}});
  world.SetSquares(front, {{0, 0, 1, {0, 1, 0, 0.5f}}});
  Matrix4 closer;
  MakeTranslation(0, 0, -1, closer);
  SetObjectMatrix(front, closer);
  BuildDisplayLists(&scene);
  camera = &world.AddCamera(scene, 0, {0, 0, -10}, {0, 0, 0});
  AddView(scene);
  const auto pixels = DrawAt(0);
  const uint8_t* centre = At(pixels, 320, 240);
  EXPECT_EQ(centre[0], 255);
  EXPECT_NEAR(centre[1], 138, 3);  // ambient 0.2 x 0.2 plus half the green
}

TEST_F(SceneViewTest, ViewportIsTheRectangleInWindowPixels) {
  GlWindow big(800, 600);
  ASSERT_TRUE(big.ok()) << big.error;
  Scene& scene = world.AddScene(0);
  World::AddFrontLight(scene);
  SceneObject& wall = world.AddObject(scene, 1, -1);
  world.SetSquares(wall, {{0, 0, 100, {1, 1, 1, 1}}});
  BuildDisplayLists(&scene);
  camera = &world.AddCamera(scene, 0, {0, 0, -10}, {0, 0, 0});
  AddView(scene, {0, 639, 103, 375});
  big.Clear();
  DrawTimeline(big.state, world.head, 0);
  const auto pixels = big.Pixels();
  // glViewport(0, 130, 800, 341): rows 129 to 469 counted from the top.
  EXPECT_EQ(GlWindow::At(pixels, 800, 400, 128)[0], 0);
  EXPECT_GT(GlWindow::At(pixels, 800, 400, 129)[0], 200);
  EXPECT_GT(GlWindow::At(pixels, 800, 400, 469)[0], 200);
  EXPECT_EQ(GlWindow::At(pixels, 800, 400, 470)[0], 0);
  EXPECT_GT(GlWindow::At(pixels, 800, 799, 300)[0], 200);
}

TEST_F(SceneViewTest, DisabledSceneAnimationKeepsTheLastDrawingMatrices) {
  Scene& scene = MakeScene();
  SceneObject& red = scene.objects[0];
  world.AddMovingAnim(red, 0, {0, 0, 0}, {0, 4, 0}, {0, 0, 1}, 0, 0);
  TimelineEntry& entry = AddView(scene);
  entry.animTimeTo = 1000;
  DrawAt(50);  // animation time 500: moved by (0, 2, 0)
  EXPECT_NEAR(DrawnAt(red, {0, 0, 0}).y, 2, 1e-4);
  window.state.sceneAnimEnabled[scene.id] = 0;
  DrawAt(100);
  EXPECT_NEAR(DrawnAt(red, {0, 0, 0}).y, 2, 1e-4);
  window.state.sceneAnimEnabled[scene.id] = 1;
  DrawAt(100);
  EXPECT_NEAR(DrawnAt(red, {0, 0, 0}).y, 4, 1e-4);
}

// A view's animation and camera tracks run over their own time ranges: here the animation runs
// backwards while the camera runs forwards, so a swap of the two ranges shows in both.
TEST_F(SceneViewTest, CameraAndAnimationFollowTheirOwnTrackTimes) {
  Scene& scene = MakeScene();
  SceneObject& red = scene.objects[0];
  world.AddMovingAnim(red, 0, {0, 0, 0}, {0, 4, 0}, {0, 0, 1}, 0, 0);  // y from 0 to 4 over 0..1000
  camera->tracks[0] = world.MakeTrack({{0, 0}, {1000, 8}});             // eye x from 0 to 8
  TimelineEntry& entry = AddView(scene);
  entry.animTimeFrom = 1000;
  entry.animTimeTo = 0;
  entry.cameraTimeFrom = 200;
  entry.cameraTimeTo = 600;
  DrawAt(25);  // a quarter through the window: animation time 750, camera time 300
  EXPECT_NEAR(DrawnAt(red, {0, 0, 0}).y, 3, 1e-4);
  EXPECT_NEAR(camera->eye[0], 2.4f, 1e-4);
}

TEST_F(SceneViewTest, CameraWithoutKeysUsesThePreviousViewsCamera) {
  Scene& scene = MakeScene();
  AnimNode* keyed = camera;
  AnimNode& keyless = world.AddCamera(scene, 1, {0, 0, 0}, {0, 0, 0}, 60, 0, false);

  // Alone, the keyless view has no camera to borrow and draws nothing.
  camera = &keyless;
  AddView(scene);
  auto pixels = DrawAt(0);
  EXPECT_LT(Centre(pixels, 640, 0).first, 0);
  EXPECT_EQ(window.state.lastCamera, nullptr);

  // After a keyed view in the same frame (here drawn into the left half) it borrows that camera.
  world.entries.clear();
  world.head = nullptr;
  camera = keyed;
  AddView(scene, {0, 319, 0, 479});
  camera = &keyless;
  AddView(scene, {0, 639, 0, 479});
  pixels = DrawAt(0);
  // The red square through the borrowed camera at full width: 2 / (10 tan 30°) / (4/3) of the
  // half-width right of the centre, where the half-width view has nothing.
  const int redX = static_cast<int>(320 + 320 * (2 / (10 * std::tan(3.14159265358979 / 6))) * (480.0 / 640));
  EXPECT_GT(At(pixels, redX, 240)[0], 200);
  EXPECT_EQ(window.state.lastCamera, keyed);
}

}  // namespace
}  // namespace vantoris
