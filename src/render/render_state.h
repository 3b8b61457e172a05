// Rendering and timeline playback.
//
// Every frame the timeline's active entries are drawn in list order, each a layer on top of the
// ones before: flat or textured rectangles, views of animated 3D scenes, buffer clears, captures of
// the frame so far into one of 20 capture textures, and zoom echoes or grid distortions of such a
// capture. 2D layers work in a logical 640 x 480 space (origin top left, y down) stretched over the
// window. Scenes are drawn from display lists compiled once at start-up, in three passes: opaque,
// additive and sphere-mapped.
//
// RenderState holds everything the renderer keeps between entries and between frames; of it, only
// the capture slots and the last camera carry from one frame into the next (render/frame_carry.h
// lists all such state). The show has one; tests and tools make fresh ones. Drawing needs a
// current OpenGL context.
#pragma once

#include <cstdint>

#include "model/scene.h"  // kSceneIdLimit
#include "model/texture.h"
#include "model/track.h"

namespace vantoris {

// The glPushAttrib mask each drawing step saves OpenGL's state under: the twenty attribute groups
// of OpenGL 1.1, GL_CURRENT_BIT (0x1) to GL_SCISSOR_BIT (0x80000), as GL_ALL_ATTRIB_BITS reads in
// that version's header (later headers widen it to 0xFFFFFFFF).
constexpr unsigned kAllAttribBits = 0xFFFFF;

constexpr int kGridColumns = 64;  // distortion grid cells across
constexpr int kGridRows = 48;     // and down; the nodes are one more each way

struct RenderState {
  int screenWidth = 640;
  int screenHeight = 480;
  CaptureSlot captureSlots[kCaptureSlotCount] = {};  // carried over (render/frame_carry.h)
  // The camera of the most recent scene view; a view whose own camera has no keys falls back to it.
  // Carried over (render/frame_carry.h).
  AnimNode* lastCamera = nullptr;
  // Random texture-coordinate offsets (dx, dy) per grid node, column-major like the grid.
  double jitterTable[kGridColumns + 1][kGridRows + 1][2] = {};
  uint8_t sceneAnimEnabled[kSceneIdLimit] = {};  // one flag per scene id
  // The modelview matrix just after the camera was set, in OpenGL order.
  float cameraMatrix[16] = {};
};

}  // namespace vantoris
