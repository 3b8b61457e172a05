#include "preview/reload_plan.h"

#include "authoring/production_writer.h"
#include "loader/load_production.h"
#include "loader/production_format.h"

namespace vantoris::preview {

namespace {

// The blob without its timeline: what the textures and scenes are built from.
bool WithoutTimeline(const std::vector<uint8_t>& blob, std::vector<uint8_t>* out) {
  ProductionRecords records;
  if (!DecodeProductionUnnamed(blob.data(), blob.size(), records, nullptr)) return false;
  records.timeline.clear();
  records.timelineEmptyCount = 0;
  return WriteProduction(records, *out, nullptr);
}

}  // namespace

bool OnlyTimelineDiffers(const std::vector<uint8_t>& playing, const std::vector<uint8_t>& next) {
  std::vector<uint8_t> a, b;
  return WithoutTimeline(playing, &a) && WithoutTimeline(next, &b) && a == b;
}

std::unique_ptr<Production> RebuildTimeline(Production& playing, const std::vector<uint8_t>& next, std::string* error) {
  ProductionRecords records;
  ProductionError decodeError;
  if (!DecodeProductionUnnamed(next.data(), next.size(), records, &decodeError)) {
    if (error) *error = decodeError.ToString();
    return nullptr;
  }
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
  for (TimelineEntry* e = built->timelineHead; e; e = e->next) ResolveTimelineEntry(*built, *e);
  return built;
}

}  // namespace vantoris::preview
