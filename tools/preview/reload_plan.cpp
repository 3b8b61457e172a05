/*
 * Decides how little of a playing production must change for a new blob, and makes that change.
 * ChangedPagesAlone and OnlyTimelineDiffers compare: they decode both blobs, make the parts that
 * may differ equal, write them again and compare bytes. RepaintPages then paints into the existing
 * pages and textures, while RebuildTimeline builds a new production that takes over the playing
 * one's pages, textures and scenes. Repainting uploads to OpenGL, so it needs the context current.
 */
#include "preview/reload_plan.h"

#include <algorithm>
#include <cstring>

#include "authoring/production_writer.h"
#include "loader/load_production.h"
#include "loader/production_format.h"
#include "model/object_types.h"
#include "texgen/textures.h"

namespace vantoris::preview {

namespace {

// The blob without its timeline: what the textures and scenes are built from.
bool WithoutTimeline(const std::vector<uint8_t>& blob, std::vector<uint8_t>* out) {
  ProductionRecords records;
  if (!DecodeProductionUnnamed(blob.data(), blob.size(), records, nullptr)) return false;
  records.timeline.clear();
  // Cleared along with the entries, as a count left behind could still make two blobs differ.
  records.timelineEmptyCount = 0;
  return WriteProduction(records, *out, nullptr);
}

// The blob of one page alone, to compare pages by.
std::vector<uint8_t> PageBlob(const ProductionRecords& from, size_t index) {
  ProductionRecords records;
  records.realSize = from.realSize;
  records.pages.push_back(from.pages[index]);
  std::vector<uint8_t> blob;
  WriteProduction(records, blob, nullptr);
  return blob;
}

bool Decode(const std::vector<uint8_t>& blob, ProductionRecords* records) {
  return DecodeProductionUnnamed(blob.data(), blob.size(), *records, nullptr);
}

}  // namespace

// Gives the ids of the changed pages, or nothing when no page changed or something besides pages
// and timeline did. A changed timeline does not prevent an answer, so the caller must handle it
// separately.
std::optional<std::vector<int>> ChangedPagesAlone(const std::vector<uint8_t>& playing, const std::vector<uint8_t>& next) {
  ProductionRecords before, after;
  if (!Decode(playing, &before) || !Decode(next, &after)) return std::nullopt;
  if (before.pages.size() != after.pages.size()) return std::nullopt;
  std::vector<int> changed;
  for (size_t i = 0; i < after.pages.size(); ++i) {
    // Pages are compared by position, so pages 1, 2 reordered to 2, 1 give no answer even with
    // equal contents.
    if (before.pages[i].id != after.pages[i].id) return std::nullopt;
    if (PageBlob(before, i) != PageBlob(after, i)) changed.push_back(after.pages[i].id);
  }
  if (changed.empty()) return std::nullopt;
  // The rest but the timeline the same: the pages of the one taken for the other's.
  ProductionRecords mixed = after;
  mixed.pages = before.pages;
  mixed.timeline = before.timeline;
  mixed.timelineEmptyCount = before.timelineEmptyCount;
  std::vector<uint8_t> a, b;
  // The old records are written again instead of using the playing blob itself, so that both sides
  // come from the same writer and only a difference in the records counts.
  if (!WriteProduction(before, a, nullptr) || !WriteProduction(mixed, b, nullptr) || a != b) return std::nullopt;
  for (const SceneRecord& scene : after.scenes)
    for (const ObjectRecord& object : scene.objects) {
      // RepaintPages renews layers, text slots and pixels but leaves scenes and the deform map
      // alone. If page 3 changed and a deformer uses a texture on page 3, repainting is therefore
      // ruled out.
      if (ObjectType(object.typeFlags) != kTypeDeformer) continue;
      for (const TextureRecord& texture : after.textures)
        if (texture.id() == object.textureId &&
            std::find(changed.begin(), changed.end(), texture.pageId()) != changed.end())
          return std::nullopt;
    }
  return changed;
}

bool RepaintPages(Production& playing, const std::vector<uint8_t>& next, const std::vector<int>& pageIds,
                  std::string* error) {
  ProductionRecords records;
  ProductionError decodeError;
  if (!DecodeProductionUnnamed(next.data(), next.size(), records, &decodeError)) {
    if (error) *error = decodeError.ToString();
    return false;
  }
  auto changed = [&](int pageId) { return std::find(pageIds.begin(), pageIds.end(), pageId) != pageIds.end(); };
  // Only the named pages and their textures are built, in a separate production, so a failure
  // leaves the playing one untouched.
  ProductionRecords pages;
  pages.realSize = records.realSize;
  for (const TexturePageRecord& page : records.pages)
    if (changed(page.id)) pages.pages.push_back(page);
  for (const TextureRecord& texture : records.textures)
    if (changed(texture.pageId())) pages.textures.push_back(texture);
  Production painted;
  LoadOptions options;
  // The pixels go to the texture names that the playing production already has, so this temporary
  // one needs none.
  options.uploadTextures = false;
  if (!BuildProduction(painted, pages, options, error)) return false;
  for (const TexturePage* page = painted.texturePages; page; page = page->next)
    if (TexturePage* into = FindTexturePage(playing, page->id)) {
      // Contents are copied into the existing objects, so pointers to them held elsewhere stay
      // valid. The sizes are right only while these fields are arrays, not pointers.
      std::memcpy(into->layers, page->layers, sizeof into->layers);
      std::memcpy(into->textSlots, page->textSlots, sizeof into->textSlots);
    }
  for (const Texture* texture = painted.textures; texture; texture = texture->next)
    if (Texture* into = FindTexture(playing, texture->id)) {
      std::memcpy(into->pixels, texture->pixels, sizeof into->pixels);
      // A texture without an OpenGL name gets its new pixels in memory only.
      if (into->glName) UploadTexturePixels(into->glName, into->pixels);
    }
  return true;
}

// Also true when the blobs are equal in everything, timeline included; false if either cannot be
// decoded or written.
bool OnlyTimelineDiffers(const std::vector<uint8_t>& playing, const std::vector<uint8_t>& next) {
  std::vector<uint8_t> a, b;
  return WithoutTimeline(playing, &a) && WithoutTimeline(next, &b) && a == b;
}

// The result replaces `playing`, which is left with its old timeline and the new production's
// empty lists, and must not be drawn again. On failure `playing` is unchanged, since the swaps
// come after the last early return.
std::unique_ptr<Production> RebuildTimeline(Production& playing, const std::vector<uint8_t>& next, std::string* error) {
  ProductionRecords records;
  ProductionError decodeError;
  if (!DecodeProductionUnnamed(next.data(), next.size(), records, &decodeError)) {
    if (error) *error = decodeError.ToString();
    return nullptr;
  }
  // The new build skips these parts, because the ones in use are taken over below.
  records.pages.clear();
  records.textures.clear();
  records.scenes.clear();
  auto built = std::make_unique<Production>();
  LoadOptions options;
  options.uploadTextures = false;
  if (!BuildProduction(*built, records, options, error)) return nullptr;
  std::swap(built->texturePages, playing.texturePages);
  std::swap(built->textures, playing.textures);
  std::swap(built->scenes, playing.scenes);
  std::swap(built->deformMap, playing.deformMap);
  // Must follow the swaps: entries are resolved against the new production, which holds the scenes
  // and textures only from here on.
  for (TimelineEntry* e = built->timelineHead; e; e = e->next) ResolveTimelineEntry(*built, *e);
  return built;
}

}  // namespace vantoris::preview
