// LoadProductionData: the one pass at start-up that turns a production blob into the show's
// records. In order: texture pages, painted operation by operation (progress is reported after
// every operation); textures, cut from finished pages and uploaded at once; scenes with their
// lights and objects, each object's mesh generated and finished as soon as it is read, modifiers
// applied to the objects before them, then the scene's camera paths and animation sets; the
// timeline last, its references resolved.
//
// The reading is bounds-safe: a blob that ends early, holds impossible counts or has bytes after
// the timeline is refused whole and nothing is built. What the records refer to (ids, slots,
// limits of the data model) is trusted here: the show's own blob was checked when the build
// compiled it, and the tools check every other blob first (LoadCheckedProduction, in the tools'
// authoring/production_check.h). The memory the build may take is bounded (LoadOptions::maxBytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/production.h"
#include "loader/production_records.h"

namespace vantoris {

struct LoadOptions {
  // Called after every texture operation with the fraction of the page section done, [0, 1).
  std::function<void(float fraction)> progress;
  // False: textures keep their pixels but get no OpenGL name (glName 0), so no context is needed.
  bool uploadTextures = true;
  // False: the operations are not run and the pages stay black (fast loading for fuzzing). Read
  // before every operation, so a progress callback may clear it to skip the rest of a load that is
  // no longer wanted.
  bool paintTextures = true;
  // The most memory the built records may take (pages, textures, objects, meshes, tracks, timeline;
  // estimated from their sizes). A blob that would need more is refused: repeated subdivision or
  // merging could otherwise exhaust any machine.
  int64_t maxBytes = int64_t{512} << 20;
};

// Releases whatever `production` held, then builds it from the blob. On failure returns false with
// one line in `error` ("what, at byte offset N") and leaves `production` empty, the OpenGL textures
// it had made deleted.
bool LoadProductionData(Production& production, const uint8_t* data, size_t size, const LoadOptions& options,
                        std::string* error);
bool LoadProductionData(Production& production, const uint8_t* data, size_t size,
                        const std::function<void(float)>& progress, std::string* error);

// Points a timeline entry at what it names in the production: a rectangle's texture, a scene
// view's scene and camera path (none when missing). Building the timeline does this for every
// entry; a tool that gives an entry other textures or scenes does it again.
inline void ResolveTimelineEntry(const Production& production, TimelineEntry& entry) {
  if (entry.kind == kKindRectangle) {
    const Texture* texture = FindTexture(production, entry.textureId);
    entry.glTexture = texture ? texture->glName : 0;
  } else if (entry.kind == kKindSceneView) {
    entry.scene = FindScene(production, entry.sceneId);
    entry.camera = entry.scene ? FindAnimNode(*entry.scene, entry.cameraId) : nullptr;
  }
}

// Builds from decoded records (DecodeProduction: a field the blob does not store keeps its default)
// that have passed the checker (CheckProductionRecords) without an error.
bool BuildProduction(Production& production, const ProductionRecords& records, const LoadOptions& options,
                     std::string* error);

// The OpenGL blend factor of a stored blend code (0..10; others give GL_ZERO).
int BlendFactor(uint8_t code);

// The unsigned animation time of a stored key time (negative 16-bit times become huge).
inline uint32_t KeyTime(int32_t stored) { return static_cast<uint32_t>(stored); }

}  // namespace vantoris
