#include "render/timeline.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "model/scene.h"
#include "math/vec3.h"
#include "render/distortion.h"
#include "render/scene_render.h"
#include "render/projection.h"

namespace vantoris {

namespace {

constexpr double kPerUnitX = 0.0015625;              // 1 / 640
constexpr double kPerUnitY = 0.0020833333333333333;  // 1 / 480
constexpr int kCaptureSize = 1024;

float FloorLerp(int a, int b, float p) {
  return static_cast<float>(std::floor(Lerp(static_cast<float>(a), static_cast<float>(b), p)));
}

struct Color {
  float r, g, b, a;
};

Color InterpolateColor(const TimelineEntry& entry, float p) {
  return {Lerp(entry.startColor[0], entry.endColor[0], p), Lerp(entry.startColor[1], entry.endColor[1], p),
          Lerp(entry.startColor[2], entry.endColor[2], p), Lerp(entry.startColor[3], entry.endColor[3], p)};
}

// The 640 x 480 logical space over the whole window; the modelview stays at the identity.
void Setup2D(const RenderState& state) {
  glLoadIdentity();
  gluOrtho2D(0, 640, 480, 0);
  glViewport(0, 0, state.screenWidth, state.screenHeight);
}

// What every blended layer sets up: the logical space, the entry's colour and its blend function.
void SetUpBlendedLayer(const RenderState& state, const TimelineEntry& entry, const Color& col) {
  Setup2D(state);
  glColor4f(col.r, col.g, col.b, col.a);
  glEnable(GL_BLEND);
  glBlendFunc(entry.blendSrc, entry.blendDst);
}

void BindTexture(GLuint name) {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
}

// The rectangle's corners from the top-left one clockwise, with these texture coordinates, inside
// a glBegin(GL_QUADS) pair.
void TexturedQuad(const EntryRect& rect, const TexCoord (&corners)[4]) {
  glTexCoord2f(corners[0].s, corners[0].t);
  glVertex2f(rect.x0, rect.y0);
  glTexCoord2f(corners[1].s, corners[1].t);
  glVertex2f(rect.x1, rect.y0);
  glTexCoord2f(corners[2].s, corners[2].t);
  glVertex2f(rect.x1, rect.y1);
  glTexCoord2f(corners[3].s, corners[3].t);
  glVertex2f(rect.x0, rect.y1);
}

const CaptureSlot* SlotOf(const RenderState& state, const TimelineEntry& entry) {
  if (entry.textureId < 0 || entry.textureId >= kCaptureSlotCount) return nullptr;
  return &state.captureSlots[entry.textureId];
}

void DrawRectangleEntry(const RenderState& state, const TimelineEntry& entry, const EntryRect& rect,
                        const Color& col) {
  if (entry.textured && entry.glTexture == 0) return;  // its texture does not exist
  glDepthMask(GL_FALSE);
  SetUpBlendedLayer(state, entry, col);
  if (entry.textured) {
    // Generated images are stored transposed: s runs down the screen, t across it.
    BindTexture(entry.glTexture);
    glBegin(GL_QUADS);
    TexturedQuad(rect, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    glEnd();
  } else {
    glDisable(GL_TEXTURE_2D);
    DrawRectangle(rect.x0, rect.y0, rect.x1, rect.y1);
  }
}

void EvaluateCamera(AnimNode& camera, float time) {
  float* fields[8] = {&camera.eye[0],    &camera.eye[1],    &camera.eye[2], &camera.target[0],
                      &camera.target[1], &camera.target[2], &camera.fov,    &camera.roll};
  for (int k = 0; k < 8; ++k) *fields[k] = camera.tracks[k] ? EvaluateTrack(*camera.tracks[k], time) : 0.0f;
}

void DrawSceneView(RenderState& state, const TimelineEntry& entry, const EntryRect& rect, float p) {
  Scene* scene = entry.scene;
  AnimNode* camera = entry.camera;
  if (!scene || !camera) return;  // a missing scene or camera path draws nothing
  const float sceneTime =
      Lerp(static_cast<float>(entry.animTimeFrom), static_cast<float>(entry.animTimeTo), p);
  const bool animated = scene->id >= 0 && scene->id < kSceneIdLimit && state.sceneAnimEnabled[scene->id];
  if (animated) {
    AnimateScene(*scene, sceneTime, entry.animSet);
    UpdateHierarchy(*scene, -1, nullptr);
  }
  const float cameraTime =
      Lerp(static_cast<float>(entry.cameraTimeFrom), static_cast<float>(entry.cameraTimeTo), p);
  if (camera->tracks[0]) EvaluateCamera(*camera, cameraTime);
  glLoadIdentity();
  // A path without keys shows the scene through the previous view's camera as last evaluated.
  if (!CameraHasKeys(*camera)) camera = state.lastCamera;
  if (!camera) return;  // and with no earlier view there is no camera to use
  SetCamera(state, *camera, (rect.x1 - rect.x0) / (rect.y1 - rect.y0));
  state.lastCamera = camera;
  const Viewport v = RectViewport(rect, state.screenWidth, state.screenHeight);
  glViewport(v.x, v.y, v.width, v.height);
  glEnable(GL_BLEND);
  glEnable(GL_LIGHTING);
  DrawScene(state, *scene);
}

void DrawClear(const TimelineEntry& entry) {
  GLbitfield mask = 0;
  if (entry.clearColor) mask |= GL_COLOR_BUFFER_BIT;
  if (entry.clearDepth) mask |= GL_DEPTH_BUFFER_BIT;
  if (mask) glClear(mask);
}

// Zeros for clearing any part of a capture texture. Never written: a static array of zeros costs
// the program neither code nor file space, and its pages are mapped only once they are read.
const uint8_t* ZeroTexels() {
  static uint8_t zeros[kCaptureSize * kCaptureSize * 4];
  return zeros;
}

void ClearTexels(int x0, int y0, int x1, int y1) {
  if (x1 > x0 && y1 > y0)
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, ZeroTexels());
}

// A capture takes the 1024 x 1024 block of window pixels whose bottom-left corner is the
// rectangle's, and the texels of the block that lie outside the window read as zero (transparent
// black). The effects can sample beyond the captured rectangle (tiles are not clamped, and the
// texture repeats, so a coordinate below 0 reads the block's far edge), so the whole block is kept
// exact; but only its part inside the window is copied: the texture keeps its size from the first
// capture on, and whatever an earlier capture left outside this one's part is cleared.
void CopyCaptureBlock(CaptureSlot& slot, const Viewport& v, int W, int H) {
  const int x0 = std::max(v.x, 0), y0 = std::max(v.y, 0);
  const int x1 = std::min(v.x + kCaptureSize, W), y1 = std::min(v.y + kCaptureSize, H);
  int cx0 = x0 - v.x, cy0 = y0 - v.y, cx1 = x1 - v.x, cy1 = y1 - v.y;  // in texels
  if (cx1 <= cx0 || cy1 <= cy0) cx0 = cy0 = cx1 = cy1 = 0;
  if (!slot.sized) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kCaptureSize, kCaptureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, ZeroTexels());
    slot.sized = true;
    slot.copiedX0 = slot.copiedY0 = slot.copiedX1 = slot.copiedY1 = 0;
  }
  // What the last copy wrote outside this one: the rows below and above it, then left and right.
  const int ox0 = slot.copiedX0, oy0 = slot.copiedY0, ox1 = slot.copiedX1, oy1 = slot.copiedY1;
  if (cx1 > cx0) {
    ClearTexels(ox0, oy0, ox1, std::min(oy1, cy0));
    ClearTexels(ox0, std::max(oy0, cy1), ox1, oy1);
    ClearTexels(ox0, std::max(oy0, cy0), std::min(ox1, cx0), std::min(oy1, cy1));
    ClearTexels(std::max(ox0, cx1), std::max(oy0, cy0), ox1, std::min(oy1, cy1));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, cx0, cy0, x0, y0, cx1 - cx0, cy1 - cy0);
  } else {
    ClearTexels(ox0, oy0, ox1, oy1);
  }
  slot.copiedX0 = cx0;
  slot.copiedY0 = cy0;
  slot.copiedX1 = cx1;
  slot.copiedY1 = cy1;
}

void DrawCapture(RenderState& state, const TimelineEntry& entry, const EntryRect& rect) {
  if (entry.textureId < 0 || entry.textureId >= kCaptureSlotCount) return;
  CaptureSlot& slot = state.captureSlots[entry.textureId];
  const int W = state.screenWidth, H = state.screenHeight;
  Setup2D(state);
  BindTexture(slot.glName);
  CopyCaptureBlock(slot, RectViewport(rect, W, H), W, H);
  slot.s0 = 0;
  slot.t1 = 0;
  slot.s1 = (rect.x1 - rect.x0) * W / (640.0f * kCaptureSize);
  slot.t0 = (rect.y1 - rect.y0) * H / (480.0f * kCaptureSize);
}

void DrawZoomEcho(const RenderState& state, const TimelineEntry& entry, const EntryRect& rect,
                  const Color& col) {
  const CaptureSlot* slot = SlotOf(state, entry);
  if (!slot) return;
  SetUpBlendedLayer(state, entry, col);
  glDisable(GL_DEPTH_TEST);
  BindTexture(slot->glName);
  const float cs = (slot->s1 + slot->s0) / 2, ct = (slot->t0 + slot->t1) / 2;
  const float hs = (slot->s1 - slot->s0) / 2, ht = (slot->t1 - slot->t0) / 2;
  glBegin(GL_QUADS);
  for (int i = 0; i < entry.echoCount; ++i) {
    // Echo i shows the central 1/z of the capture, with (20 - i) / 20 of the colour. Echo 0 is
    // the capture itself whatever the spread (a spread of 0 would make its zoom 0 / 0).
    const float z = i == 0 ? 1.0f : static_cast<float>(i) / entry.echoCount / entry.echoSpread + 1;
    const float w = static_cast<float>(20 - i);
    glColor4f(col.r * w * 0.05f, col.g * w * 0.05f, col.b * w * 0.05f, col.a * w * 0.05f);
    const float sl = cs - hs / z, sh = cs + hs / z, tl = ct - ht / z, th = ct + ht / z;
    TexturedQuad(rect, {{sl, tl}, {sh, tl}, {sh, th}, {sl, th}});
  }
  glEnd();
}

void DrawDistortionEntry(const RenderState& state, const TimelineEntry& entry, const EntryRect& rect,
                         const Color& col, float p) {
  const CaptureSlot* slot = SlotOf(state, entry);
  if (!slot) return;
  glDepthMask(GL_FALSE);
  const float phase = Lerp(entry.phaseFrom, entry.phaseTo, p);
  SetUpBlendedLayer(state, entry, col);
  BindTexture(slot->glName);
  DrawDistortion(state, entry.effect, phase, rect.x0, rect.y0, rect.x1, rect.y1, slot->s0, slot->t0, slot->s1,
                 slot->t1);
}

}  // namespace

EntryRect InterpolateRect(const TimelineEntry& entry, float p, int screenWidth) {
  EntryRect rect;
  rect.x0 = FloorLerp(entry.startRect.left, entry.endRect.left, p);
  rect.y0 = FloorLerp(entry.startRect.top, entry.endRect.top, p);
  // The top edge is nudged down at these two widths, as the show always has been.
  if (screenWidth == 320) rect.y0 += 0.5f;
  if (screenWidth == 1024) rect.y0 += 1.0f;
  rect.x1 = FloorLerp(entry.startRect.right, entry.endRect.right, p) + 1;
  rect.y1 = FloorLerp(entry.startRect.bottom, entry.endRect.bottom, p) + 1;
  return rect;
}

Viewport RectViewport(const EntryRect& rect, int screenWidth, int screenHeight) {
  const double W = screenWidth, H = screenHeight;
  return {static_cast<int>(W * rect.x0 * kPerUnitX), static_cast<int>(H - H * rect.y1 * kPerUnitY),
          static_cast<int>(W * (rect.x1 - rect.x0) * kPerUnitX),
          static_cast<int>(H * (rect.y1 - rect.y0) * kPerUnitY)};
}

void DrawRectangle(float x0, float y0, float x1, float y1) {
  glBegin(GL_QUADS);
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
  glEnd();
}

void DrawEntry(RenderState& state, const TimelineEntry& entry, float p) {
  glPushAttrib(kAllAttribBits);
  const EntryRect rect = InterpolateRect(entry, p, state.screenWidth);
  const Color col = InterpolateColor(entry, p);
  switch (entry.kind) {
    case kKindRectangle:
      DrawRectangleEntry(state, entry, rect, col);
      break;
    case kKindSceneView:
      DrawSceneView(state, entry, rect, p);
      break;
    case kKindClear:
      DrawClear(entry);
      break;
    case kKindCapture:
      DrawCapture(state, entry, rect);
      break;
    case kKindZoomEcho:
      DrawZoomEcho(state, entry, rect, col);
      break;
    case kKindDistortion:
      DrawDistortionEntry(state, entry, rect, col, p);
      break;
    default:
      break;
  }
  Set2DProjection(state.screenWidth, state.screenHeight);
  glPopAttrib();
}

void DrawTimeline(RenderState& state, const TimelineEntry* head, int time) {
  glPushAttrib(kAllAttribBits);
  for (const TimelineEntry* entry = head; entry; entry = entry->next) {
    if (!EntryShowsAt(*entry, time)) continue;
    // A one-millisecond window has no length to divide: it is drawn at progress 0.
    const int length = entry->end - entry->start;
    const float progress =
        length > 0 ? static_cast<float>(time - entry->start) / static_cast<float>(length) : 0.0f;
    DrawEntry(state, *entry, progress);
  }
  glPopAttrib();
}

}  // namespace vantoris
