// Reloads that rebuild only what a save changed. A new version whose texture pages, textures and
// scenes are the same records as the version playing (a timeline edit: times, colours, rectangles,
// blends, entries added or removed) keeps the painted textures, the built meshes and their display
// lists: only the timeline is built anew and pointed at them. The picture is the one a full load
// gives, since the kept parts are what a full load would build again from the same records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/production.h"

namespace vantoris::preview {

// True when `next` differs from `playing` in its timeline (and what follows it) alone.
bool OnlyTimelineDiffers(const std::vector<uint8_t>& playing, const std::vector<uint8_t>& next);

// Builds `next`'s timeline into a new production and moves `playing`'s pages, textures and
// scenes into it, leaving `playing` with its timeline alone. Null with the reason when the
// timeline cannot be built.
std::unique_ptr<Production> RebuildTimeline(Production& playing, const std::vector<uint8_t>& next, std::string* error);

}  // namespace vantoris::preview
