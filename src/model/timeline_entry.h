// One layer of the show's timeline, active from `start` to `end` milliseconds inclusive.
#pragma once

#include <cstdint>

namespace vantoris {

struct AnimNode;
struct Scene;

struct TimelineRect {
  int left, right, top, bottom;  // 640 x 480 units, edges inclusive
};

enum TimelineKind {
  kKindNone = 0,
  kKindRectangle = 1,
  kKindSceneView = 2,
  kKindClear = 3,
  kKindCapture = 4,
  kKindZoomEcho = 5,
  kKindDistortion = 6,
};

struct TimelineEntry {
  int kind;
  int start;
  int end;
  int layer;
  TimelineRect startRect, endRect;
  float startColor[4], endColor[4];
  int blendSrc, blendDst;  // OpenGL blend factors
  int textured;
  int textureId;  // kind 1: a Texture id; kinds 4..6: a capture slot
  int sceneId, cameraId, animSetId;
  int cameraTimeFrom, cameraTimeTo;
  int animTimeFrom, animTimeTo;
  int clearColor, clearDepth;
  int effect;
  int echoCount;
  float echoSpread;
  float phaseFrom, phaseTo;
  uint32_t glTexture;  // kind 1, resolved at load time (0 when the texture is missing)
  Scene* scene;        // kind 2, resolved at load time (null when missing: nothing is drawn)
  AnimNode* camera;    // kind 2
  int animSet;
  TimelineEntry* next;
};

}  // namespace vantoris
