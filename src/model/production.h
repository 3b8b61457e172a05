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
};

TexturePage* FindTexturePage(const Production& production, int id);
Texture* FindTexture(const Production& production, int id);
Scene* FindScene(const Production& production, int id);
AnimNode* FindAnimNode(const Scene& scene, int id);
SceneObject* FindObject(SceneObject* objects, int count, int id);

// Releases every record of the production and leaves it empty.
void ReleaseProduction(Production& production);

}  // namespace vantoris
