#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "loader/data_reader.h"
#include "loader/load_production.h"
#include "authoring/production_check.h"
#include "offline/headless_display.h"
#include "render/scene_render.h"
#include "support/production_fixtures.h"
#include "texgen/texture_tables.h"

namespace vantoris {
namespace {

using test::Blob;
using test::Entry;
using test::Object;
using test::Op;

class LoadProductionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildTextureTables(); }

  // Loads without OpenGL; the production must load.
  void Load(const ProductionRecords& records, LoadOptions options = {}) {
    options.uploadTextures = false;
    std::vector<uint8_t> bytes = Blob(records);
    std::string error;
    ASSERT_TRUE(LoadProductionData(production, bytes.data(), bytes.size(), options, &error)) << error;
  }

  Scene& SceneOf(int id) {
    Scene* scene = FindScene(production, id);
    EXPECT_NE(scene, nullptr);
    return *scene;
  }

  Production production;
};

TEST_F(LoadProductionTest, ProgressAfterEveryOperationInSinglePrecision) {
  ProductionRecords p;
  TexturePageRecord first, second;
  first.ops = {Op({kOpClear, 0}), Op({200}), Op({kOpClear, 1})};  // code 200 is no operation but still counts
  second.id = 1;
  second.ops = {Op({kOpClear, 2}), Op({kOpClear, 3})};
  p.pages = {first, second};
  std::vector<float> reports;
  LoadOptions options;
  options.progress = [&](float f) { reports.push_back(f); };
  Load(p, options);
  const std::vector<float> expected = {0.0f, 0.16666667f, 0.33333334f, 0.5f, 0.75f};
  EXPECT_EQ(reports, expected);
}

TEST_F(LoadProductionTest, ListsRunHeadFirstAndTheLaterDuplicateWins) {
  ProductionRecords p;
  TexturePageRecord a, b, c;
  a.id = 5;
  b.id = 6;
  c.id = 5;
  c.ops = {Op({kOpCells, 0, 0, 0, 0})};  // N = 0: channel 0 becomes 255
  p.pages = {a, b, c};
  p.textures = {test::TextureOf(5, 0, 1), test::TextureOf(6, 0, 1)};
  SceneRecord s1, s2;
  s1.id = 3;
  s2.id = 3;
  s2.fogEnabled = 1;
  CameraPathRecord camA, camB;
  camA.id = 2;
  camB.id = 2;
  camB.keys = {test::CameraKey(0, 50, 0, {0, 0, 0}, {0, 0, 1})};
  s2.cameraPaths = {camA, camB};
  p.scenes = {s1, s2};
  p.timeline = {Entry(3), Entry(0), Entry(7)};
  Load(p);

  EXPECT_EQ(production.texturePages->id, 5);
  EXPECT_EQ(production.texturePages->next->id, 6);
  EXPECT_EQ(FindTexturePage(production, 5), production.texturePages);
  EXPECT_EQ(FindTexturePage(production, 5)->layers[0], 255);
  EXPECT_EQ(FindTexture(production, 1)->pageId, 6);
  EXPECT_EQ(FindScene(production, 3)->fogEnabled, 1);
  AnimNode* camera = FindAnimNode(SceneOf(3), 2);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->tracks[6]->keyCount, 1);
  // The timeline keeps blob order.
  ASSERT_NE(production.timelineHead, nullptr);
  EXPECT_EQ(production.timelineHead->kind, 3);
  EXPECT_EQ(production.timelineHead->next->kind, 0);
  EXPECT_EQ(production.timelineHead->next->next, production.timelineTail);
  EXPECT_EQ(production.timelineTail->kind, 7);
}

TEST_F(LoadProductionTest, TextGoesToTheSlotOfItsPosition) {
  ProductionRecords p;
  TexturePageRecord page;
  page.ops = {Op({kOpClear, 0}), Op({kOpText, 0, 0, 20, 0, 0, 0, 0, 0}, "AB"), Op({kOpText, 0, 0, 20, 0, 0, 0, 0, 2}, "")};
  p.pages = {page};
  Load(p);
  const TexturePage* loaded = production.texturePages;
  EXPECT_STREQ(loaded->textSlots[1], "AB");
  EXPECT_STREQ(loaded->textSlots[0], "");
  for (char c : loaded->textSlots[2]) ASSERT_EQ(c, 0);
}

TEST_F(LoadProductionTest, EveryObjectTypeBuildsItsMeshAndModifiersChangeEarlierOnes) {
  Load(test::RichProduction());
  Scene& s = SceneOf(0);
  ASSERT_EQ(s.objectCount, 22);
  EXPECT_EQ(s.objectCapacity, 60);
  const struct {
    int index;
    int vertices;
    int faces;
  } meshes[] = {
      {0, 14, 24},     // cube (smoothed twice: positions move, counts stay)
      {1, 122, 240},   // sphere 12 x 12
      {2, 20, 36},     // dodecahedron
      {3, 158, 312},   // capped cylinder 12 x 12
      {4, 14, 24},     // closed cone, 12 segments
      {5, 42, 80},     // icosahedron after one butterfly pass
      {9, 20 + 43, 96},  // grid 4 x 3 after one linear pass (its 43 edges become vertices)
      {10, 14 + 12, 44},  // merge of the cube and the icosahedron as they were then
      {11, 0, 0}, {12, 0, 0}, {13, 0, 0}, {16, 0, 0},  // types 0, 2, 5 and 102
  };
  for (const auto& m : meshes) {
    SCOPED_TRACE(testing::Message() << "object " << m.index << " type " << ObjectType(s.objects[m.index].typeFlags));
    EXPECT_EQ(s.objects[m.index].vertexCount, m.vertices);
    EXPECT_EQ(s.objects[m.index].faceCount, m.faces);
  }
  EXPECT_GT(s.objects[6].vertexCount, 0);  // the arc: points only
  EXPECT_EQ(s.objects[6].faceCount, 0);
  EXPECT_GT(s.objects[7].faceCount, 0);  // the sweep of the arc along itself

  // Objects without a matrix keep the zero-filled one; mesh objects get theirs, transposed for drawing.
  for (int i : {11, 12, 13, 16, 17})
    for (float v : s.objects[i].localMatrix.m) ASSERT_EQ(v, 0.0f) << i;
  const SceneObject& cube = s.objects[0];
  EXPECT_EQ(cube.localMatrix.m[3], 1.5f);
  EXPECT_EQ(cube.localMatrix.m[15], 1.0f);
  EXPECT_EQ(cube.drawMatrix[12], 1.5f);
  EXPECT_EQ(cube.drawMatrix[14], -2.0f);
  // Colours: only the flagged components are read; every face gets the object's colour.
  EXPECT_EQ(cube.color[0], Fraction(128));
  EXPECT_EQ(cube.color[1], 1.0f);
  EXPECT_EQ(cube.color[3], Fraction(200));
  for (int f = 0; f < cube.faceCount; ++f) ASSERT_EQ(std::memcmp(cube.faces[f].color, cube.color, 16), 0);
  const SceneObject& merge = s.objects[10];
  EXPECT_EQ(merge.faces[0].color[1], 0.0f);
  // The merge's members and the modifiers' targets are lists running from the last id stored.
  ASSERT_NE(merge.idList, nullptr);
  EXPECT_EQ(merge.idList->id, 6);
  EXPECT_EQ(merge.idList->next->id, 1);
  EXPECT_EQ(merge.idList->next->next, nullptr);
  // The deformer keeps its mode in texture2Id and its map's texture in textureId.
  EXPECT_EQ(s.objects[20].texture2Id, 2);
  EXPECT_EQ(s.objects[20].textureId, 3);
}

TEST_F(LoadProductionTest, LightsFogAndEmptyScenes) {
  Load(test::RichProduction());
  Scene& s = SceneOf(0);
  EXPECT_EQ(s.fogEnabled, 1);
  EXPECT_EQ(s.fogColor[2], Fraction(30));
  EXPECT_EQ(s.fogDensity, 0.25f);
  const Light& directional = s.lights[0];
  const Light& point = s.lights[1];
  const Light& spot = s.lights[2];
  EXPECT_EQ(directional.glLight, GL_LIGHT0);
  EXPECT_EQ(spot.glLight, GL_LIGHT2);
  EXPECT_EQ(directional.enabled, 1);
  EXPECT_EQ(directional.position[3], 0.0f);
  EXPECT_EQ(directional.spotCutoff, 180.0f);
  EXPECT_EQ(directional.diffuse[0], 1.0f);
  EXPECT_EQ(directional.diffuse[3], 0.0f);
  EXPECT_EQ(point.position[3], 1.0f);
  EXPECT_EQ(point.linearAttenuation, 0.5f);
  EXPECT_EQ(point.spotCutoff, 180.0f);
  EXPECT_EQ(spot.spotCutoff, 45.0f);
  EXPECT_EQ(spot.spotExponent, 2.0f);
  EXPECT_EQ(spot.spotDirection[2], 1.0f);
  EXPECT_EQ(s.lights[3].enabled, 0);
  EXPECT_EQ(s.lights[6].glLight, GL_LIGHT6);
  EXPECT_EQ(s.lights[7].glLight, 0);

  Scene& bare = SceneOf(1);
  for (const Light& light : bare.lights) EXPECT_EQ(light.enabled, 0);
  EXPECT_EQ(bare.objectCount, 0);
  EXPECT_EQ(bare.animNodes, nullptr);
}

TEST_F(LoadProductionTest, TheTwentyFirstObjectGrowsTheArrayTo60) {
  ProductionRecords p;
  SceneRecord s;
  for (int16_t i = 0; i < 21; ++i) s.objects.push_back(Object(kTypeCube, i));
  p.scenes = {s};
  Load(p);
  Scene& scene = SceneOf(0);
  EXPECT_EQ(scene.objectCount, 21);
  EXPECT_EQ(scene.objectCapacity, 60);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(scene.objects[i].id, i);
    EXPECT_EQ(scene.objects[i].faceCount, 24);  // meshes survive the move
  }
}

TEST_F(LoadProductionTest, CameraPathsAndAnimationSetsBecomeTracks) {
  Load(test::RichProduction());
  Scene& s = SceneOf(0);
  AnimNode* camera = FindAnimNode(s, 0);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->up[1], -1.0f);
  EXPECT_EQ(camera->up[0], 0.0f);
  ASSERT_EQ(camera->tracks[0]->keyCount, 3);
  // Key 2 repeats key 1 (mask 0); key 3 changes fov, roll and the eye and target.
  EXPECT_EQ(camera->tracks[2]->keys[1].value, -10.0f);
  EXPECT_EQ(camera->tracks[2]->keys[1].time, 500u);
  EXPECT_EQ(camera->tracks[6]->keys[2].value, 45.0f);
  EXPECT_EQ(camera->tracks[7]->keys[2].value, 255.0f);
  EXPECT_EQ(EvaluateTrack(*camera->tracks[6], 0), 60.0f);
  AnimNode* empty = FindAnimNode(s, 1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->tracks[0]->keyCount, 0);

  // Every object has an ObjectAnim for set 0; path objects and modifiers have no tracks.
  for (int i = 0; i < s.objectCount; ++i) {
    const SceneObject& o = s.objects[i];
    ASSERT_NE(o.anims, nullptr) << i;
    EXPECT_EQ(o.anims->setId, 0);
    const int type = ObjectType(o.typeFlags);
    if (type == kTypeArc || type == kTypeLine || type >= 100) {
      EXPECT_EQ(o.anims->tracks[0], nullptr) << i;
    } else {
      ASSERT_NE(o.anims->tracks[13], nullptr) << i;
      EXPECT_EQ(o.anims->tracks[0]->keyCount, 2);
      EXPECT_EQ(o.anims->tracks[0]->keys[1].value, TruncateReal(0.5f, 2));
      EXPECT_EQ(o.anims->tracks[6]->keys[1].value, 90.0f);
      EXPECT_EQ(o.anims->tracks[13]->keys[0].value, 1.0f);
      EXPECT_EQ(o.anims->tracks[5]->keys[1].value, 1.0f);  // axis z repeated by the mask
    }
  }
}

TEST_F(LoadProductionTest, ObjectsBelowAPathObjectAreDrawnWhereTheyArePlaced) {
  // A line and an arc, each shifted, with a cube below each: the cubes are drawn at their own rest
  // placement (the path objects carry no animation), not collapsed by an all-zero matrix.
  ProductionRecords p;
  SceneRecord s;
  for (int type : {kTypeLine, kTypeArc}) {
    const int16_t pathId = static_cast<int16_t>(10 * type);
    ObjectRecord path = Object(type, pathId);
    path.params = {8, 90, 0};
    path.matrix[3] = 1;
    ObjectRecord cube = Object(kTypeCube, static_cast<int16_t>(pathId + 1), 0, pathId);
    cube.matrix[7] = 2;
    s.objects.push_back(path);
    s.objects.push_back(cube);
  }
  s.animSets = {AnimSetRecord{}};
  s.animSets[0].tracks.resize(2);  // the cubes' tracks, without keys
  p.scenes = {s};
  Load(p);
  Scene& scene = SceneOf(0);
  AnimateScene(scene, 0, 0);
  UpdateHierarchy(scene, -1, nullptr);
  for (int i : {1, 3}) {
    const float* drawn = scene.objects[i].drawMatrix;  // OpenGL order: translation in 12 to 14
    SCOPED_TRACE(i);
    EXPECT_EQ(drawn[0], 1.0f);
    EXPECT_EQ(drawn[5], 1.0f);
    EXPECT_EQ(drawn[10], 1.0f);
    EXPECT_EQ(drawn[12], 0.0f);
    EXPECT_EQ(drawn[13], 2.0f);
  }
}

TEST_F(LoadProductionTest, ObjectKeyTimesAreUnsigned) {
  ProductionRecords p;
  SceneRecord s;
  s.objects = {Object(kTypeCube, 1)};
  AnimSetRecord set;
  ObjectTrackRecord track;
  track.keys = {test::ObjectKey(40000, {0, 0, 0}), test::ObjectKey(-25536, {4, 0, 0})};
  test::FillMasks(track.keys, p.realSize);
  set.tracks = {track};
  s.animSets = {set};
  p.scenes = {s};
  Load(p);
  const Track& x = *SceneOf(0).objects[0].anims->tracks[0];
  EXPECT_EQ(x.keys[0].time, 40000u);
  EXPECT_EQ(x.keys[1].time, 4294941760u);
  EXPECT_EQ(EvaluateTrack(x, 30000), 0.0f);
  EXPECT_EQ(EvaluateTrack(x, 4.3e9f), 4.0f);
}

TEST_F(LoadProductionTest, TimelineEntriesConvertTimesRectsColoursAndBlendCodes) {
  ProductionRecords p = test::RichProduction();
  p.timeline[0].blendSrc = 11;
  p.timeline[0].blendDst = 10;
  p.timeline[0].start = 0;
  p.timeline[0].end = 0;
  p.timeline[1].sceneId = 1;  // the bare scene: no camera path 0
  p.timeline[2].sceneId = 1;  // kind 3 does not read it
  Load(p);
  const TimelineEntry* e = production.timelineHead;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, 1);
  EXPECT_EQ(e->start, 0);
  EXPECT_EQ(e->end, 9);
  EXPECT_EQ(e->blendSrc, GL_ZERO);
  EXPECT_EQ(e->blendDst, GL_SRC_ALPHA_SATURATE);
  EXPECT_EQ(e->startRect.left, 0);
  EXPECT_EQ(e->startRect.right, 640);
  EXPECT_EQ(e->startRect.top, 0);
  EXPECT_EQ(e->startRect.bottom, 480);
  EXPECT_EQ(e->endRect.right, 630);
  EXPECT_EQ(e->endRect.top, 20);
  EXPECT_EQ(e->startColor[1], Fraction(128));
  EXPECT_EQ(e->endColor[3], Fraction(64));
  EXPECT_EQ(e->textured, 1);
  EXPECT_EQ(e->textureId, 3);
  const TimelineEntry* view = e->next;
  EXPECT_EQ(view->start, 0);
  EXPECT_EQ(view->end, 999);
  EXPECT_EQ(view->scene, FindScene(production, 1));
  EXPECT_EQ(view->camera, nullptr);
  EXPECT_EQ(view->cameraTimeFrom, 100);
  EXPECT_EQ(view->cameraTimeTo, 1000);
  EXPECT_EQ(view->animTimeFrom, -200);
  EXPECT_EQ(view->animTimeTo, 700);
  EXPECT_EQ(view->blendSrc, 0);  // kind 2 has no colours
  const TimelineEntry* clear = view->next;
  EXPECT_EQ(clear->sceneId, 0);
  EXPECT_EQ(clear->clearDepth, 1);
  EXPECT_EQ(clear->startRect.right, 0);
  const TimelineEntry* capture = clear->next;
  EXPECT_EQ(capture->textureId, 19);
  EXPECT_EQ(capture->blendSrc, 0);
  const TimelineEntry* echo = capture->next;
  EXPECT_EQ(echo->echoCount, 8);
  EXPECT_EQ(echo->echoSpread, 1.5f);
  EXPECT_EQ(echo->blendSrc, GL_SRC_ALPHA);
  const TimelineEntry* distortion = echo->next;
  EXPECT_EQ(distortion->effect, 3);
  EXPECT_EQ(distortion->phaseTo, 2.0f);
  EXPECT_EQ(distortion->textureId, 19);
  const TimelineEntry* never = distortion->next;
  EXPECT_EQ(never->start, 1000);
  EXPECT_EQ(never->end, 509);
}

TEST_F(LoadProductionTest, BlendCodeTable) {
  const int expected[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                          GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                          GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
  for (int code = 0; code < 11; ++code) EXPECT_EQ(BlendFactor(static_cast<uint8_t>(code)), expected[code]);
  for (int code : {11, 12, 255}) EXPECT_EQ(BlendFactor(static_cast<uint8_t>(code)), GL_ZERO);
}

// One scene: a page whose layer 0 is filled with `value` in every channel, a sphere, and the
// given modifiers after it.
ProductionRecords DeformScene(uint8_t value, std::vector<ObjectRecord> modifiers) {
  ProductionRecords p;
  TexturePageRecord page;
  page.ops = {Op({kOpColorize, 0, 0, value, value, value, value, value, value})};
  p.pages = {page};
  p.textures = {test::TextureOf(0, 0, 1)};
  SceneRecord s;
  ObjectRecord sphere = Object(kTypeSphere, 1);
  sphere.params = {8, 8, 0};
  ObjectRecord cube = Object(kTypeCube, 2);
  s.objects = {sphere, cube};
  for (ObjectRecord& m : modifiers) s.objects.push_back(m);
  p.scenes = {s};
  return p;
}

std::vector<Vec3> Positions(const SceneObject& o) {
  std::vector<Vec3> positions;
  for (int i = 0; i < o.vertexCount; ++i) positions.push_back(o.vertices[i].position);
  return positions;
}

bool SamePositions(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  return true;
}

TEST_F(LoadProductionTest, DeformerModesThatChangeNothingAndOneThatDoes) {
  Load(DeformScene(255, {}));
  const std::vector<Vec3> rest = Positions(SceneOf(0).objects[0]);
  const std::vector<Vec3> cubeRest = Positions(SceneOf(0).objects[1]);

  const struct {
    const char* name;
    uint8_t map;
    ObjectRecord deformer;
    bool changes;
  } cases[] = {
      {"scale by (1, 1, 1), white map", 255, test::Deformer(9, 1, 1, {1, 1, 1}, {1}), false},
      {"move, black map", 0, test::Deformer(9, 1, 0, {1, 2, 3}, {1}, 3u << kFlagChannelShift), false},
      {"unknown mode", 255, test::Deformer(9, 1, 7, {}, {1}), false},
      {"missing map texture: skipped", 255, test::Deformer(9, 42, 0, {1, 2, 3}, {1}), false},
      {"a missing target: skipped whole", 255, test::Deformer(9, 1, 0, {1, 2, 3}, {1, 77}), false},
      {"move, white map", 255, test::Deformer(9, 1, 0, {1, 2, 3}, {1}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(DeformScene(c.map, {c.deformer}));
    const std::vector<Vec3> after = Positions(SceneOf(0).objects[0]);
    EXPECT_EQ(!SamePositions(after, rest), c.changes);
    EXPECT_TRUE(SamePositions(Positions(SceneOf(0).objects[1]), cubeRest));
    if (c.changes) {
      // A white map gives f = 1: every vertex moves by the whole vector.
      for (size_t i = 0; i < rest.size(); ++i) {
        EXPECT_FLOAT_EQ(after[i].x, rest[i].x + 1);
        EXPECT_FLOAT_EQ(after[i].y, rest[i].y + 2);
        EXPECT_FLOAT_EQ(after[i].z, rest[i].z + 3);
        EXPECT_EQ(SceneOf(0).objects[0].vertices[i].sourcePosition.x, after[i].x);
      }
    }
  }
}

// Each mode against points worked by hand, with a different amount on every axis so that one
// axis's factor used for another shows. The map's value v gives f = v / 255. The blob stores the
// angle with a shortened mantissa, hence the tolerance (a mistaken axis is off by tenths).
TEST_F(LoadProductionTest, DeformerModesMoveScaleAndRotateEachAxisByItsOwnAmount) {
  Load(DeformScene(0, {}));
  const std::vector<Vec3> rest = Positions(SceneOf(0).objects[1]);  // the cube's corners, +-0.5
  const float halfPi = 1.5707963f;
  const struct {
    const char* name;
    uint8_t map;
    ObjectRecord deformer;
    Vec3 (*expected)(Vec3);
  } cases[] = {
      {"move (1, 2, 3) by f = 0.2", 51, test::Deformer(9, 1, 0, {1, 2, 3}, {2}),
       [](Vec3 p) { return MakeVec3(p.x + 0.2f, p.y + 0.4f, p.z + 0.6f); }},
      {"scale (2, 3, 5) by f = 0.2", 51, test::Deformer(9, 1, 1, {2, 3, 5}, {2}),
       [](Vec3 p) { return MakeVec3(p.x * 1.2f, p.y * 1.4f, p.z * 1.8f); }},
      {"scale (0.5, 4, 1) by f = 1", 255, test::Deformer(9, 1, 1, {0.5f, 4, 1}, {2}),
       [](Vec3 p) { return MakeVec3(p.x * 0.5f, p.y * 4, p.z); }},
      {"rotate a quarter turn about z", 255, test::Deformer(9, 1, 2, {0, 0, 2, halfPi}, {2}),
       [](Vec3 p) { return MakeVec3(-p.y, p.x, p.z); }},
      {"rotate a quarter turn about x", 255, test::Deformer(9, 1, 2, {3, 0, 0, halfPi}, {2}),
       [](Vec3 p) { return MakeVec3(p.x, -p.z, p.y); }},
      {"rotate by 128 / 255 of a half turn about y", 128, test::Deformer(9, 1, 2, {0, 1, 0, 2 * halfPi}, {2}),
       // cos and sin of 128 / 255 of pi: -0.0061600 and 0.9999810.
       [](Vec3 p) { return MakeVec3(-0.0061600f * p.x + 0.9999810f * p.z, p.y, -0.9999810f * p.x - 0.0061600f * p.z); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(DeformScene(c.map, {c.deformer}));
    const SceneObject& cube = SceneOf(0).objects[1];
    ASSERT_EQ(cube.vertexCount, static_cast<int>(rest.size()));
    for (size_t i = 0; i < rest.size(); ++i) {
      const Vec3 want = c.expected(rest[i]);
      const Vec3 got = cube.vertices[i].position;
      EXPECT_NEAR(got.x, want.x, 1e-3f) << i;
      EXPECT_NEAR(got.y, want.y, 1e-3f) << i;
      EXPECT_NEAR(got.z, want.z, 1e-3f) << i;
    }
  }
}

TEST_F(LoadProductionTest, RepeatCountsOfNoneLeaveTargetsUnchanged) {
  for (uint8_t repeat : {0, 128, 255}) {
    for (int type : {kTypeSubdivide, kTypeSubdivideLinear, kTypeSmooth}) {
      Load(DeformScene(0, {test::Modifier(type, 9, {1, 2}, repeat)}));
      EXPECT_EQ(SceneOf(0).objects[0].faceCount, 2 * 8 * 6) << type << " " << int(repeat);
      EXPECT_EQ(SceneOf(0).objects[1].vertices[0].position.x, -0.5f);
    }
  }
  Load(DeformScene(0, {test::Modifier(kTypeSmooth, 9, {2}, 1)}));
  EXPECT_EQ(SceneOf(0).objects[1].vertices[0].position.x, -0.25f);
}

TEST_F(LoadProductionTest, RefusesBlobsWithErrorsAndMeshesBeyondTheBudget) {
  // A good production first, so that refusal is seen to leave the production empty.
  Load(test::RichProduction());
  ASSERT_NE(production.scenes, nullptr);

  std::vector<uint8_t> bytes = Blob(test::RichProduction());
  bytes.push_back(0);
  std::string error;
  EXPECT_FALSE(LoadProductionData(production, bytes.data(), bytes.size(), LoadOptions{}, &error));
  EXPECT_NE(error.find("1 bytes follow the timeline, at byte offset"), std::string::npos) << error;
  EXPECT_EQ(production.scenes, nullptr);
  EXPECT_EQ(production.texturePages, nullptr);

  // A blob from outside the show is checked before it is built: a capture slot out of range is
  // refused there (the show's own reader trusts such references, checked when its blob was built).
  Load(test::RichProduction());
  ProductionRecords badSlot = test::RichProduction();
  badSlot.timeline[3].textureId = 20;
  bytes = Blob(badSlot);
  LoadOptions checked;
  checked.uploadTextures = false;
  EXPECT_FALSE(LoadCheckedProduction(production, bytes.data(), bytes.size(), checked, &error));
  EXPECT_NE(error.find("capture slot 20 is not below 20, at byte offset"), std::string::npos) << error;
  EXPECT_EQ(production.scenes, nullptr);

  // Six butterfly passes on a sphere would make 240 x 4^6 faces.
  std::vector<uint8_t> huge = Blob(DeformScene(0, {test::Modifier(kTypeSubdivide, 9, {1}, 6)}));
  LoadOptions options;
  options.uploadTextures = false;
  options.maxBytes = 16 << 20;
  EXPECT_FALSE(LoadProductionData(production, huge.data(), huge.size(), options, &error));
  EXPECT_NE(error.find("scene[0] (id 0), object[2] (id 9): building it would need more than 16777216 bytes of memory"),
            std::string::npos)
      << error;
  EXPECT_EQ(production.scenes, nullptr);
}

TEST_F(LoadProductionTest, WarningsReachTheCallerAndStillLoad) {
  ProductionRecords p = test::RichProduction();
  p.timeline[1].sceneId = 9;
  std::vector<ProductionDiagnostic> diagnostics;
  LoadOptions options;
  options.uploadTextures = false;
  std::vector<uint8_t> bytes = Blob(p);
  std::string error;
  ASSERT_TRUE(LoadCheckedProduction(production, bytes.data(), bytes.size(), options, &error, &diagnostics)) << error;
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics[0].severity, ProductionDiagnostic::kWarning);
  EXPECT_EQ(production.timelineHead->next->scene, nullptr);
}

// With OpenGL: textures are uploaded and their names reach the faces and the timeline.
TEST_F(LoadProductionTest, TextureNamesReachFacesAndTimeline) {
  std::string error;
  auto display = HeadlessDisplay::Create(16, 16, &error);
  if (!display) GTEST_SKIP() << "no headless OpenGL: " << error;
  ProductionRecords p = test::RichProduction();
  TimelineRecord untextured = p.timeline[0];
  untextured.textured = 0;
  untextured.textureId = 4;
  p.timeline.push_back(untextured);
  std::vector<uint8_t> bytes = Blob(p);
  ASSERT_TRUE(LoadProductionData(production, bytes.data(), bytes.size(), LoadOptions{}, &error)) << error;
  const Texture* t3 = FindTexture(production, 3);
  const Texture* t4 = FindTexture(production, 4);
  ASSERT_NE(t3, nullptr);
  ASSERT_NE(t4, nullptr);
  EXPECT_NE(t3->glName, 0u);
  const SceneObject& cube = SceneOf(0).objects[0];
  for (int f = 0; f < cube.faceCount; ++f) {
    ASSERT_EQ(cube.faces[f].texture, t3->glName);
    ASSERT_EQ(cube.faces[f].texture2, t4->glName);
  }
  const SceneObject& sphere = SceneOf(0).objects[1];
  EXPECT_EQ(sphere.faces[0].texture, 0u);
  EXPECT_EQ(production.timelineHead->glTexture, t3->glName);
  // An untextured rectangle still resolves its texture id.
  EXPECT_EQ(production.timelineTail->textured, 0);
  EXPECT_EQ(production.timelineTail->glTexture, t4->glName);
  ReleaseProduction(production);  // while the context is current
}

// A load that fails part-way deletes the OpenGL textures it had made already, so that a program
// loading new versions on one context (the preview) keeps nothing of a version it could not load.
TEST_F(LoadProductionTest, AFailedLoadLeavesNoTextureNamesBehind) {
  std::string error;
  auto display = HeadlessDisplay::Create(16, 16, &error);
  if (!display) GTEST_SKIP() << "no headless OpenGL: " << error;
  auto liveTextures = [] {
    int count = 0;
    for (GLuint name = 1; name < 4096; ++name) count += glIsTexture(name) ? 1 : 0;
    return count;
  };
  const int before = liveTextures();
  // The page and its texture are made; the scene after them is over the memory bound.
  const std::vector<uint8_t> huge = Blob(DeformScene(0, {test::Modifier(kTypeSubdivide, 9, {1}, 6)}));
  LoadOptions options;
  options.maxBytes = 16 << 20;
  ASSERT_FALSE(LoadProductionData(production, huge.data(), huge.size(), options, &error));
  EXPECT_EQ(liveTextures(), before);
  // The same pages with a scene that fits do leave their texture.
  const std::vector<uint8_t> fits = Blob(DeformScene(0, {}));
  ASSERT_TRUE(LoadProductionData(production, fits.data(), fits.size(), options, &error)) << error;
  EXPECT_EQ(liveTextures(), before + 1);
  ReleaseProduction(production);  // while the context is current
}

}  // namespace
}  // namespace vantoris
