// Where a render that starts in the middle of a run must begin drawing: worked out from the
// timeline alone (a table, one dependency each), and checked against the pictures themselves: a
// piece started there draws exactly what a render from frame 0 draws, where a piece started one
// frame early does not.
#include "video/frame_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/display_lists.h"
#include "support/render_fixture.h"
#include "render/show_frame.h"

namespace vantoris {
namespace {

constexpr int kFrames = 11;
constexpr int kFrameMs = 10;  // frame i is drawn at clock 10 i

std::vector<int> Clocks(int frames) {
  std::vector<int> clocks;
  for (int i = 0; i < frames; ++i) clocks.push_back(i * kFrameMs);
  return clocks;
}

struct SceneParts {
  Scene* scene;
  SceneObject* object;
  AnimNode* keyed;
  AnimNode* keyless;
};

// A scene with one lit square, a camera path with keys and one without; the square has animation
// set 1 with keys for everything (red, turned) and set 2 without keys.
SceneParts AddScene(fixture::World& w) {
  Scene& scene = w.AddScene(1);
  fixture::World::AddFrontLight(scene);
  SceneObject& cube = w.AddObject(scene, 1, -1);
  w.SetSquares(cube, {{0, 0, 1, {1, 1, 1, 1}}});
  const float red[4] = {1, 0, 0, 1};
  w.AddAnim(cube, 1, {0, 0, 0}, {0, 1, 0}, 30, {1, 1, 1}, red);
  w.AddAnim(cube, 2, {0, 0, 0}, {0, 1, 0}, 0, {1, 1, 1}, nullptr, false);
  AnimNode& keyed = w.AddCamera(scene, 1, {0, 0, -5}, {0, 0, 0});
  keyed.tracks[0] = w.MakeTrack({{0, -2}, {1000, 2}});  // the eye moves across
  AnimNode& keyless = w.AddCamera(scene, 2, {0, 0, -5}, {0, 0, 0}, 60, 0, false);
  return {&scene, &cube, &keyed, &keyless};
}

TimelineEntry& AddView(fixture::World& w, const SceneParts& parts, int start, int end, AnimNode* camera, int set,
                       TimelineRect rect = {320, 639, 0, 479}) {
  TimelineEntry& view = w.AddEntry(kKindSceneView, start, end, rect);
  view.scene = parts.scene;
  view.camera = camera;
  view.animSet = set;
  view.cameraTimeFrom = 0;
  view.cameraTimeTo = 1000;
  view.animTimeTo = 1000;
  return view;
}

TimelineEntry& AddSlotEntry(fixture::World& w, int kind, int start, int end, int slot,
                            TimelineRect rect = {0, 319, 0, 479}) {
  TimelineEntry& entry = w.AddEntry(kind, start, end, rect);
  entry.textureId = slot;
  entry.echoCount = 1;
  entry.echoSpread = 1;
  return entry;
}

struct HistoryCase {
  const char* name;
  std::function<void(fixture::World&, RenderState&)> build;
  std::vector<int64_t> earliest;  // for frames 0 to 10
};

void PrintTo(const HistoryCase& c, std::ostream* out) { *out << c.name; }

class FrameHistoryTest : public testing::TestWithParam<HistoryCase> {};

TEST_P(FrameHistoryTest, EachFrameNeedsTheFramesWhoseStateItShows) {
  fixture::World w;
  RenderState state;
  for (uint8_t& flag : state.sceneAnimEnabled) flag = 1;
  GetParam().build(w, state);
  EXPECT_EQ(EarliestFramesNeeded(state, w.head, Clocks(kFrames), kFrames), GetParam().earliest);
}

const HistoryCase kHistoryCases[] = {
    {"capture and echo in one frame",
     [](fixture::World& w, RenderState&) {
       AddSlotEntry(w, kKindCapture, 0, 100, 3);
       AddSlotEntry(w, kKindZoomEcho, 0, 100, 3);
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"echo of a capture that has ended",
     [](fixture::World& w, RenderState&) {
       AddSlotEntry(w, kKindCapture, 0, 20, 3);
       AddSlotEntry(w, kKindZoomEcho, 0, 100, 3);
     },
     {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {"distortion listed before the capture shows the previous frame's",
     [](fixture::World& w, RenderState&) {
       AddSlotEntry(w, kKindDistortion, 0, 100, 7);
       AddSlotEntry(w, kKindCapture, 0, 100, 7);
     },
     {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"another slot's capture is no help",
     [](fixture::World& w, RenderState&) {
       AddSlotEntry(w, kKindCapture, 0, 100, 2);
       AddSlotEntry(w, kKindZoomEcho, 0, 100, 3);
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"camera path without keys borrows the last keyed view's",
     [](fixture::World& w, RenderState&) {
       const SceneParts s = AddScene(w);
       AddView(w, s, 0, 20, s.keyed, 1);
       AddView(w, s, 50, 100, s.keyless, 1);
     },
     {0, 1, 2, 3, 4, 2, 2, 2, 2, 2, 2}},
    {"set without keys keeps the colour of the last other set",
     [](fixture::World& w, RenderState&) {
       const SceneParts s = AddScene(w);
       AddView(w, s, 0, 20, s.keyed, 1);
       AddView(w, s, 50, 100, s.keyed, 2);
     },
     {0, 1, 2, 3, 4, 2, 2, 2, 2, 2, 2}},
    {"set with keys for every object needs nothing",
     [](fixture::World& w, RenderState&) {
       const SceneParts s = AddScene(w);
       AddView(w, s, 0, 20, s.keyed, 2);
       AddView(w, s, 50, 100, s.keyed, 1);
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"scene whose animation is off keeps nothing",
     [](fixture::World& w, RenderState& state) {
       const SceneParts s = AddScene(w);
       state.sceneAnimEnabled[1] = 0;
       AddView(w, s, 0, 20, s.keyed, 1);
       AddView(w, s, 50, 100, s.keyed, 2);
     },
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"path object below a parent builds on every update",
     [](fixture::World& w, RenderState&) {
       const SceneParts s = AddScene(w);
       w.AddObject(*s.scene, 2, 1, 9);
       AddView(w, s, 0, 100, s.keyed, 1);
     },
     {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
};

INSTANTIATE_TEST_SUITE_P(Table, FrameHistoryTest, testing::ValuesIn(kHistoryCases),
                         [](const testing::TestParamInfo<HistoryCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(FirstFrameToDrawTest, FollowsWhatTheNeededFramesNeedInTurn) {
  // Frame 8 echoes the capture of frame 5, whose picture shows a view through the camera of frame 1.
  fixture::World w;
  RenderState state;
  for (uint8_t& flag : state.sceneAnimEnabled) flag = 1;
  const SceneParts s = AddScene(w);
  AddView(w, s, 0, 10, s.keyed, 1);
  AddView(w, s, 40, 60, s.keyless, 1);
  AddSlotEntry(w, kKindCapture, 50, 50, 4);
  AddSlotEntry(w, kKindZoomEcho, 80, 100, 4);
  const std::vector<int> clocks = Clocks(kFrames);
  EXPECT_EQ(FirstFrameToDraw(state, w.head, clocks, {8, 11}), 1);
  EXPECT_EQ(FirstFrameToDraw(state, w.head, clocks, {2, 11}), 1);
  EXPECT_EQ(FirstFrameToDraw(state, w.head, clocks, {0, 11}), 0);
  EXPECT_EQ(FirstFrameToDraw(state, w.head, clocks, {7, 8}), 7);  // neither the echo nor the view
}

// Each kind of state a frame leaves, alone in a small timeline, so that each rule is checked by
// the pictures on its own.
struct CarryCase {
  const char* name;
  std::function<void(fixture::World&)> build;
};

void PrintTo(const CarryCase& c, std::ostream* out) { *out << c.name; }

const CarryCase kCarryCases[] = {
    {"capture echoed long after",
     [](fixture::World& w) {
       // A bar moving and changing colour with the clock, captured for three frames.
       const float white[4] = {1, 1, 1, 1};
       TimelineEntry& bar = w.AddRect(0, 400, {0, 40, 0, 479}, white);
       bar.endRect = {280, 319, 0, 479};
       bar.startColor[1] = 0;
       AddSlotEntry(w, kKindCapture, 20, 40, 3);
       AddSlotEntry(w, kKindZoomEcho, 20, 400, 3, {0, 319, 240, 479});
     }},
    {"camera borrowed by a path without keys",
     [](fixture::World& w) {
       const SceneParts s = AddScene(w);
       AddView(w, s, 0, 60, s.keyed, 1);
       AddView(w, s, 100, 400, s.keyless, 1);
     }},
    {"colour kept by a set without keys",
     [](fixture::World& w) {
       const SceneParts s = AddScene(w);
       AddView(w, s, 0, 60, s.keyed, 1);
       AddView(w, s, 100, 400, s.keyed, 2);
     }},
    {"path object carried by its turning parent",
     [](fixture::World& w) {
       const SceneParts s = AddScene(w);
       // Set 1 turns the square about the view's axis; the path object hangs beside it.
       for (ObjectAnim* anim = s.object->anims; anim; anim = anim->next)
         if (anim->setId == 1) {
           anim->tracks[5] = w.Constant(1);
           anim->tracks[4] = w.Constant(0);
           anim->tracks[6] = w.MakeTrack({{0, 0}, {1000, 90}});
         }
       // A path object (not drawn itself) below the square, and a square below the path.
       SceneObject& path = w.AddObject(*s.scene, 2, 1, 9);
       Matrix4 offset;
       MakeTranslation(0.8f, 0, 0, offset);
       SetObjectMatrix(path, offset);
       // Loaded records start it at zero, where the build-up stays zero; from the identity it shows.
       SetIdentity(path.animMatrix);
       SceneObject& child = w.AddObject(*s.scene, 3, 2);
       w.SetSquares(child, {{0, 0, 0.3f, {0, 0, 1, 1}}});
       Matrix4 beside;
       MakeTranslation(1.4f, 0, -0.1f, beside);
       SetObjectMatrix(child, beside);
       AddView(w, s, 0, 400, s.keyed, 1);
     }},
};

std::vector<std::vector<uint8_t>> DrawFrames(const CarryCase& c, int first, int end, const std::vector<int>& clocks) {
  fixture::GlWindow window(64, 48);
  fixture::World w;
  c.build(w);
  if (!w.scenes.empty()) BuildDisplayLists(&w.scenes[0]);
  std::vector<std::vector<uint8_t>> pictures;
  for (int frame = first; frame < end; ++frame) {
    DrawShowFrame(window.state, w.head, clocks[static_cast<size_t>(frame)]);
    pictures.push_back(window.Pixels());
  }
  return pictures;
}

class CarryOverTest : public testing::TestWithParam<CarryCase> {};

TEST_P(CarryOverTest, PieceStartedWhereItMustDrawsWhatARenderFromTheStartDraws) {
  fixture::GlWindow probe(64, 48);
  if (!probe.ok()) GTEST_SKIP() << probe.error;
  const int frames = 30;
  const std::vector<int> clocks = Clocks(frames);
  const std::vector<std::vector<uint8_t>> serial = DrawFrames(GetParam(), 0, frames, clocks);
  fixture::World w;
  GetParam().build(w);
  for (int start : {12, 29}) {
    SCOPED_TRACE(start);
    const int64_t first = FirstFrameToDraw(probe.state, w.head, clocks, {start, frames});
    ASSERT_LT(first, start - 1);
    const std::vector<std::vector<uint8_t>> piece = DrawFrames(GetParam(), static_cast<int>(first), frames, clocks);
    for (int frame = start; frame < frames; ++frame)
      ASSERT_EQ(piece[static_cast<size_t>(frame - first)], serial[static_cast<size_t>(frame)]) << "frame " << frame;
    // Begun a frame early instead, the piece misses what was kept from further back.
    const std::vector<std::vector<uint8_t>> naive = DrawFrames(GetParam(), start - 1, start + 1, clocks);
    EXPECT_NE(naive[1], serial[static_cast<size_t>(start)]);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CarryOverTest, testing::ValuesIn(kCarryCases),
                         [](const testing::TestParamInfo<CarryCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vantoris
