// Everything the loader builds from one production blob: texture pages, textures, scenes (with their
// objects, meshes, camera paths and animation sets) and the timeline. One instance holds the show;
// tests and tools make fresh ones. The destructor releases every record.
//
// Ownership, one rule for the runtime: the production's records are plain data in zero-filled C
// blocks (NewRecord, model/record_memory.h), grown with realloc where they grow (a scene's objects,
// a mesh's arrays: mesh/array_growth.h) and released with free, by ReleaseProduction alone; they
// have no constructors or destructors, so an array of them can be moved bytewise. Pointers from one
// record to another never own. The OpenGL names made for a production (its textures, display lists)
// are released by the code that made them (shell/show_setup.h ReleaseShowProduction). Objects with
// behaviour around the data (a window, an audio device, the music engine) are held by
// std::unique_ptr, and their buffers by std::vector or std::unique_ptr<T[]>.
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
