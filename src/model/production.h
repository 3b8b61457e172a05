// Everything the loader builds from one production blob: texture pages, textures, scenes (with their
// objects, meshes, camera paths and animation sets) and the timeline. One instance holds the show;
// tests and tools make fresh ones. The destructor releases every record (OpenGL names are left to
// the context that owns them).
#pragma once

#include <cstdint>

#include "model/scene.h"
#include "model/timeline_entry.h"
#include "model/texture.h"
#include "model/texture_page.h"

namespace vantoris {

// The default timing, for a production that does not state its own: the timeline restarts every
// 60210 ms of clock and the show ends at the frame whose clock reaches 89290 ms (the whole timeline,
// then its first 29080 ms again).
constexpr int kTimelineLengthMs = 60210;
constexpr int kShowEndMs = 89290;

// How long a production plays: the timeline loop and the show's end, in clock milliseconds.
struct ShowLength {
  int loopMs = kTimelineLengthMs;
  int endMs = kShowEndMs;
};

struct Production {
  Production() = default;
  Production(const Production&) = delete;
  Production& operator=(const Production&) = delete;
  ~Production();

  TexturePage* texturePages = nullptr;  // head-first: reverse of blob order
  Texture* textures = nullptr;          // head-first
  Scene* scenes = nullptr;              // head-first
  TimelineEntry* timelineHead = nullptr;  // blob order
  TimelineEntry* timelineTail = nullptr;
  uint8_t* deformMap = nullptr;  // 256 x 256 RGBA scratch of the deformer, allocated on first use
  ShowLength length;
};

TexturePage* FindTexturePage(const Production& production, int id);
Texture* FindTexture(const Production& production, int id);
Scene* FindScene(const Production& production, int id);
AnimNode* FindAnimNode(const Scene& scene, int id);
SceneObject* FindObject(SceneObject* objects, int count, int id);

// Releases every record of the production and leaves it empty.
void ReleaseProduction(Production& production);

}  // namespace vantoris
