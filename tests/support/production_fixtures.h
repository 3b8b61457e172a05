// Small productions built as records and turned into blobs with the production writer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "loader/production_format.h"
#include "authoring/production_writer.h"
#include "loader/production_records.h"
#include "model/scene.h"

namespace vantoris::test {

// The bytes fill op.bytes from the front and the rest keep their defaults. The list must not be
// longer than op.bytes.
inline TextureOpRecord Op(std::initializer_list<uint8_t> bytes, const char* text = nullptr) {
  TextureOpRecord op;
  size_t i = 0;
  for (uint8_t b : bytes) op.bytes[i++] = b;
  if (text) op.text = text;
  return op;
}

inline TextureRecord TextureOf(uint8_t page, uint8_t layer, uint8_t id) {
  TextureRecord t;
  t.bytes = {page, layer, 0, 0, 0, id};
  return t;
}

// Type and flags share one word, so a flag must not use the bits of the type number. The default
// parent -1 matches no object id in these fixtures.
inline ObjectRecord Object(int type, int16_t id, uint32_t flags = 0, int16_t parent = -1) {
  ObjectRecord o;
  o.typeFlags = static_cast<uint32_t>(type) | flags;
  o.id = id;
  o.parentId = parent;
  return o;
}

inline ObjectRecord Modifier(int type, int16_t id, std::vector<int16_t> targets, uint8_t repeat = 1) {
  ObjectRecord o = Object(type, id);
  o.repeatCount = repeat;
  o.ids = std::move(targets);
  return o;
}

inline ObjectRecord Deformer(int16_t id, uint8_t mapTexture, uint8_t mode, std::vector<float> reals,
                             std::vector<int16_t> targets, uint32_t flags = 0) {
  ObjectRecord o = Object(kTypeDeformer, id, flags);
  o.textureId = mapTexture;
  o.mode = mode;
  // At most four reals are copied; with fewer, the remaining modeReals keep their defaults.
  for (size_t i = 0; i < reals.size() && i < 4; ++i) o.modeReals[i] = reals[i];
  o.ids = std::move(targets);
  return o;
}

inline CameraKeyRecord CameraKey(int16_t time, uint8_t fov, int16_t roll, std::array<float, 3> eye,
                                 std::array<float, 3> target) {
  CameraKeyRecord k;
  k.time = time;
  k.values = {fov, roll, eye, target};
  return k;
}

// The angle is cut to a whole number: 90 stays 90, 45.7 becomes 45. Axis, scale and colour are
// fixed, so two keys made here can differ only in time, position and angle.
inline ObjectKeyRecord ObjectKey(int32_t time, std::array<float, 3> position, float angle = 0) {
  ObjectKeyRecord k;
  k.time = time;
  k.values.position = position;
  k.values.axis = {0, 0, 1};
  k.values.angle = static_cast<int16_t>(angle);
  k.values.scale = {1, 1, 1};
  k.values.color = {255, 255, 255, 255};
  return k;
}

// Sets every later key's change mask to the values that change.
inline void FillMasks(std::vector<CameraKeyRecord>& keys, int realSize) {
  // Each key is compared with the one before it, so the values must be final by now. The first key
  // has no predecessor and keeps its mask; a list of one or none is left alone.
  for (size_t i = 1; i < keys.size(); ++i) keys[i].mask = CameraChangeMask(keys[i - 1].values, keys[i].values, realSize);
}
inline void FillMasks(std::vector<ObjectKeyRecord>& keys, int realSize) {
  for (size_t i = 1; i < keys.size(); ++i) keys[i].mask = ObjectChangeMask(keys[i - 1].values, keys[i].values, realSize);
}

// One animation set with a two-key track for every animated object of the scene.
inline AnimSetRecord AnimSetFor(const SceneRecord& scene, uint8_t id, int realSize) {
  AnimSetRecord set;
  set.id = id;
  for (const ObjectRecord& o : scene.objects) {
    // No object id is put into a track here; the tracks simply follow the order of the scene's
    // animated objects.
    if (IsUnanimatedType(o.type())) continue;
    ObjectTrackRecord track;
    track.keys = {ObjectKey(0, {0, 0, 0}), ObjectKey(1000, {0.5f, 0, 0}, 90)};
    FillMasks(track.keys, realSize);
    set.tracks.push_back(track);
  }
  return set;
}

// Every number differs between the start and end rectangles and colours, for instance x 0 and 10
// or alpha 255 and 64, so a reader that swaps the two ends is seen. Callers set the fields their
// kind needs on top.
inline TimelineRecord Entry(uint8_t kind, uint16_t start = 0, uint16_t end = 99) {
  TimelineRecord e;
  e.kind = kind;
  e.start = start;
  e.end = end;
  e.layer = 1;
  e.startRect = {0, 0, 640, 480};
  e.endRect = {10, 20, 630, 470};
  e.startColor = {255, 128, 0, 255};
  e.endColor = {0, 0, 255, 64};
  e.blendSrc = 4;
  e.blendDst = 5;
  return e;
}

// A production with every object type, a modifier of each kind, every light type, fog, a camera
// path, an animation set and every timeline kind; all references resolve.
inline ProductionRecords RichProduction(uint8_t realSize = 2) {
  ProductionRecords p;
  p.realSize = realSize;

  TexturePageRecord page0;
  page0.id = 0;
  page0.ops = {Op({kOpCells, 0, 0, 4, 10, 0, 0, 0, 7}), Op({kOpClear, 1}),
               Op({kOpText, 1, 0, 40, 10, 10, 0, 1, 2}, "VANTORIS"), Op({kOpColorize, 0, 0, 0, 255, 20, 200, 255, 0}),
               Op({99, 1, 2, 3}), Op({kOpText, 2, 4, 30, 0, 100, 1, 0, 5}, "")};
  TexturePageRecord page1;
  page1.id = 1;
  page1.opsEmptyCount = -3;
  TexturePageRecord page4;
  // Page ids 0, 1 and 4 leave a gap, so an id cannot stand in for a position in the list: page 4
  // is at index 2.
  page4.id = 4;
  page4.ops = {Op({kOpCells, 3, 3, 1, 100, 0, 0, 0, 0})};
  p.pages = {page0, page1, page4};
  // Each texture names one of the pages above. The ids run from 3 to 6, and the cube, the
  // deformers and the timeline rectangle refer to them.
  p.textures = {TextureOf(0, 0, 3), TextureOf(0, 1, 4), TextureOf(4, 3, 5), TextureOf(1, 0, 6)};

  SceneRecord s;
  s.id = 0;
  s.fogEnabled = 1;
  s.fogColor = {10, 20, 30};
  s.fogDensity = 0.25f;
  LightRecord directional;
  directional.number = 0;
  directional.type = 0;
  directional.diffuse = {255, 255, 255};
  directional.position = {0, 0, -1};
  // Each further light copies the one before and changes what differs, so the spot light also
  // carries the point light's attenuation.
  LightRecord point = directional;
  point.number = 1;
  point.type = 1;
  point.attenuation = {1, 0.5f, 0.125f};
  LightRecord spot = point;
  spot.number = 2;
  spot.type = 2;
  spot.spot = {0, 0, 1, 2, 45};
  s.lights = {directional, point, spot};

  // The flags match the fields set below: R and A are flagged and hold 128 and 200, while G and B
  // are unflagged and stay at 255.
  ObjectRecord cube = Object(kTypeCube, 1, kFlagTextured | kFlagColorR | kFlagColorA | kFlagTexture2);
  cube.textureId = 3;
  cube.texture2Id = 4;
  cube.color = {128, 255, 255, 200};
  // Three rows of four: an identity rotation with the offset 1.5, 0, -2 in the last column.
  cube.matrix = {1, 0, 0, 1.5f, 0, 1, 0, 0, 0, 0, 1, -2};
  ObjectRecord sphere = Object(kTypeSphere, 2, kFlagRepeat0 | kFlagRepeat1 | kFlagOffset0 | kFlagOffset1);
  sphere.params = {12, 12, 0};
  sphere.texRepeat0 = 2;
  sphere.texRepeat1 = 3;
  sphere.texOffset0 = 4;
  sphere.texOffset1 = 5;
  ObjectRecord dodeca = Object(kTypeDodecahedron, 3, kFlagSkipByte, 1);
  dodeca.skippedByte = 0x5A;
  ObjectRecord cylinder = Object(kTypeCylinder, 4, kFlagTexNoSwap | kFlagTexMirror0);
  cylinder.params = {12, 12, 1};
  ObjectRecord cone = Object(kTypeCone, 5, kFlagTexMirror1 | kFlagFlipNormals);
  cone.params = {12, 1, 0};
  ObjectRecord icosa = Object(kTypeIcosahedron, 6);
  ObjectRecord arc = Object(kTypeArc, 7);
  arc.params = {12, 180, 0};
  ObjectRecord sweep = Object(kTypeSweep, 8);
  sweep.params = {7, 7, 0};
  ObjectRecord line = Object(kTypeLine, 9);
  line.params = {8, 0, 0};
  ObjectRecord grid = Object(kTypeGrid, 10);
  grid.params = {4, 3, 0};
  ObjectRecord merge = Object(kTypeMerge, 11, kFlagColorG);
  merge.color[1] = 0;
  merge.ids = {1, 6};
  ObjectRecord discarded = Object(kTypeDiscarded, 12);
  discarded.discardedByte = 7;
  discarded.discardedWords = {1, 65535};
  for (int i = 0; i < 12; ++i) discarded.discardedReals[i] = static_cast<float>(i);
  // Modifiers name their targets by id, not position: 6 is the icosahedron, 10 the grid, 1 the
  // cube, 2 the sphere, 4 the cylinder and 5 the cone. Changing an id above means changing it here
  // too. The last deformer has neither reals nor targets.
  s.objects = {cube,
               sphere,
               dodeca,
               cylinder,
               cone,
               icosa,
               arc,
               sweep,
               line,
               grid,
               merge,
               Object(0, 20),
               Object(2, 21),
               Object(5, 22),
               Modifier(kTypeSubdivide, 30, {6}),
               Modifier(kTypeSubdivideLinear, 31, {10}),
               discarded,
               Modifier(kTypeSmooth, 33, {1}, 2),
               Deformer(34, 5, 0, {0.1f, 0.2f, 0.3f}, {2}, 3u << kFlagChannelShift),
               Deformer(35, 5, 1, {1, 1, 1}, {4}, kFlagFlipNormals),
               Deformer(36, 3, 2, {0, 1, 0, 0.5f}, {5, 2}, 1u << kFlagChannelShift | kFlagTexNoSwap),
               Deformer(37, 3, 9, {}, {})};
  CameraPathRecord camera;
  camera.id = 0;
  // The second key repeats the values of the first at time 500, which covers a key where nothing
  // changes; the third changes fov, roll, eye and target.
  camera.keys = {CameraKey(0, 60, 0, {0, 0, -10}, {0, 0, 0}), CameraKey(500, 60, 0, {0, 0, -10}, {0, 0, 0}),
                 CameraKey(1000, 45, 255, {5, 1, -8}, {0, 1, 0})};
  FillMasks(camera.keys, realSize);
  CameraPathRecord empty;
  empty.id = 1;
  s.cameraPaths = {camera, empty};
  // Must come after s.objects is filled, since AnimSetFor makes its tracks from that list.
  s.animSets = {AnimSetFor(s, 0, realSize)};

  SceneRecord bare;
  bare.id = 1;

  p.scenes = {s, bare};

  TimelineRecord rect = Entry(1);
  rect.textured = 1;
  rect.textureId = 3;
  TimelineRecord view = Entry(2);
  view.sceneId = 0;
  view.cameraId = 0;
  view.animSetId = 0;
  // Four different track times, so a reader that mixes them up is seen.
  view.cameraTimeFrom = 100;
  view.cameraTimeTo = 1000;
  view.animTimeFrom = -200;
  view.animTimeTo = 700;
  TimelineRecord clear = Entry(3);
  clear.clearColor = 1;
  clear.clearDepth = 1;
  // The effects draw the capture before them: the last slot, 19.
  TimelineRecord capture = Entry(4);
  capture.textureId = 19;
  TimelineRecord echo = Entry(5);
  echo.textureId = 19;
  echo.echoCount = 8;
  echo.echoSpread = 1.5f;
  TimelineRecord distortion = Entry(6);
  distortion.textureId = 19;
  distortion.effect = 3;
  distortion.phaseFrom = 0;
  distortion.phaseTo = 2;
  // The start 100 lies after the end 50, so no time falls within this entry.
  TimelineRecord never = Entry(0, 100, 50);
  p.timeline = {rect, view, clear, capture, echo, distortion, never, Entry(7), Entry(255)};
  return p;
}

inline std::vector<uint8_t> Blob(const ProductionRecords& records) {
  std::vector<uint8_t> bytes;
  ProductionError error;
  // EXPECT_TRUE records a failure but does not stop the test, so the caller then goes on with
  // whatever bytes are there.
  EXPECT_TRUE(WriteProduction(records, bytes, &error)) << error.ToString();
  return bytes;
}

}  // namespace vantoris::test
