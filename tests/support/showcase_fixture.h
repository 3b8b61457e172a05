// One small production that uses every kind of timeline entry and every distortion effect, for the
// reference images and the benchmark. Each second of its timeline shows one thing:
//   0 s   flat rectangle moving and changing colour, with a translucent textured one over it
//   1 s   a lit, fogged scene: textured cubes, a child cube orbiting its parent, a translucent
//         square drawn additively and a sphere-mapped cube
//   2 s   rectangles with a colour clear between them
//   3 s   the scene captured and redrawn as a 20-echo zoom
//   4 s + e   the scene captured and redrawn through distortion effect e (0..7), phase 0 to 1
#pragma once

#include <GL/gl.h>

#include "render/display_lists.h"
#include "render_fixture.h"

namespace vantoris::fixture {

constexpr int kShowcaseSecondOfEffect0 = 4;

inline int ShowcaseTimeOfKindSecond(int second) { return second * 1000 + 500; }

inline void BuildShowcase(World& world) {
  const GLuint checker = MakeTexture(0xE0C040FF, 0x3060C0FF, true);
  const GLuint stripes = MakeTexture(0xFFFFFFFF, 0x202020FF, true);
  const GLuint shine = MakeTexture(0x80FFFFFF, 0x000000FF, true);

  Scene& scene = world.AddScene(0);
  World::AddFrontLight(scene, 0);
  Light& side = scene.lights[1];
  side.enabled = 1;
  const float sideColor[4] = {0.6f, 0.3f, 0.2f, 0}, sidePosition[4] = {6, -4, -6, 1};
  for (int k = 0; k < 4; ++k) {
    side.diffuse[k] = sideColor[k];
    side.position[k] = sidePosition[k];
  }
  side.ambient[2] = 0.15f;
  side.constantAttenuation = 1;
  side.spotCutoff = 180;
  scene.fogEnabled = 1;
  scene.fogColor[0] = 0.1f;
  scene.fogColor[1] = 0.1f;
  scene.fogColor[2] = 0.3f;
  scene.fogDensity = 0.06f;

  const float white[4] = {1, 1, 1, 1}, orange[4] = {1, 0.6f, 0.2f, 1}, ghost[4] = {0.3f, 1, 0.5f, 0.5f};
  SceneObject& wall = world.AddObject(scene, 1, -1);
  wall.typeFlags |= kFlagTextured;
  world.SetSquares(wall, {{0, 0, 8, {1, 1, 1, 1}, stripes}});
  Matrix4 back;
  MakeTranslation(0, 0, 4, back);
  SetObjectMatrix(wall, back);

  SceneObject& parent = world.AddObject(scene, 2, -1);
  parent.typeFlags |= kFlagTextured;
  world.SetCube(parent, 1, white, 1, checker);
  world.AddMovingAnim(parent, 0, {-1.5f, 0, 0}, {-1.5f, 0.5f, 0}, {0.3f, 1, 0.2f}, 0, 270);

  SceneObject& child = world.AddObject(scene, 3, 2);
  world.SetCube(child, 0.4f, orange, 2);
  Matrix4 beside;
  MakeTranslation(0.5f, 0, 0, beside);
  SetObjectMatrix(child, beside);
  world.AddMovingAnim(child, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0, 360);

  SceneObject& glass = world.AddObject(scene, 4, -1);
  for (int k = 0; k < 4; ++k) glass.color[k] = ghost[k];
  world.SetSquares(glass, {{0.5f, 0.5f, 1.2f, {ghost[0], ghost[1], ghost[2], ghost[3]}}});
  Matrix4 front;
  MakeTranslation(0, 0, -2, front);
  SetObjectMatrix(glass, front);

  SceneObject& chrome = world.AddObject(scene, 5, -1);
  chrome.typeFlags |= kFlagTexture2;
  const float grey[4] = {0.4f, 0.4f, 0.45f, 1};
  world.SetCube(chrome, 0.8f, grey, 2, 0, shine);
  world.AddMovingAnim(chrome, 0, {2, -0.5f, 0}, {2, 0.5f, 1}, {1, 1, 0}, 30, 200);

  BuildDisplayLists(&scene);

  AnimNode& camera = world.AddCamera(scene, 0, {0, 0, -9}, {0, 0, 0}, 55, 0);
  camera.tracks[0] = world.MakeTrack({{0, -2}, {1000, 2}});
  camera.tracks[7] = world.MakeTrack({{0, 0}, {1000, 20}});

  auto view = [&](int start, int end) {
    TimelineEntry& entry = world.AddEntry(kKindSceneView, start, end);
    entry.scene = &scene;
    entry.camera = &camera;
    entry.animTimeFrom = entry.cameraTimeFrom = 0;
    entry.animTimeTo = entry.cameraTimeTo = 1000;
    return &entry;
  };
  auto clearAll = [&](int start, int end) {
    TimelineEntry& entry = world.AddEntry(kKindClear, start, end);
    entry.clearColor = entry.clearDepth = 1;
  };

  // 0 s: rectangles.
  const float red[4] = {1, 0.1f, 0.1f, 1}, blue[4] = {0.1f, 0.2f, 1, 1};
  TimelineEntry& moving = world.AddRect(0, 999, {0, 199, 40, 299}, red);
  moving.endRect = {400, 639, 120, 439};
  for (int k = 0; k < 4; ++k) moving.endColor[k] = blue[k];
  const float tint[4] = {1, 1, 1, 0.8f};
  TimelineEntry& picture = world.AddRect(0, 999, {100, 499, 60, 379}, tint);
  picture.textured = 1;
  picture.glTexture = checker;
  picture.blendSrc = GL_SRC_ALPHA;
  picture.blendDst = GL_ONE_MINUS_SRC_ALPHA;

  // 1 s: the scene.
  view(1000, 1999);

  // 2 s: a rectangle cleared away, then another.
  world.AddRect(2000, 2999, {0, 639, 0, 479}, red);
  world.AddEntry(kKindClear, 2000, 2999).clearColor = 1;
  world.AddRect(2000, 2999, {200, 439, 150, 329}, blue);

  // 3 s: the zoom echo of the scene.
  view(3000, 3999);
  world.AddEntry(kKindCapture, 3000, 3999).textureId = 0;
  clearAll(3000, 3999);
  TimelineEntry& echo = world.AddEntry(kKindZoomEcho, 3000, 3999);
  echo.textureId = 0;
  echo.echoCount = 20;
  echo.echoSpread = 3;
  echo.blendSrc = GL_SRC_ALPHA;
  echo.blendDst = GL_ONE;
  for (int k = 0; k < 3; ++k) echo.startColor[k] = echo.endColor[k] = 0.35f;

  // 4 s + e: the distortions.
  for (int effect = 0; effect <= 7; ++effect) {
    const int start = (kShowcaseSecondOfEffect0 + effect) * 1000;
    view(start, start + 999);
    world.AddEntry(kKindCapture, start, start + 999).textureId = 1;
    clearAll(start, start + 999);
    TimelineEntry& distortion = world.AddEntry(kKindDistortion, start, start + 999);
    distortion.textureId = 1;
    distortion.effect = effect;
    distortion.phaseFrom = 0;
    distortion.phaseTo = 1;
  }
}

}  // namespace vantoris::fixture
