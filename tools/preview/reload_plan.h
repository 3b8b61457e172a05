// Reloads that rebuild only what a save changed. A new version whose texture pages, textures and
// scenes are the same records as the version playing (a timeline edit: times, colours, rectangles,
// blends, entries added or removed) keeps the painted textures, the built meshes and their display
// lists: only the timeline is built anew and pointed at them. A version whose textures and scenes
// are the same but some pages differ (a page edit) has those pages painted again and their
// textures uploaded again under the OpenGL names they had, which the display lists bind, unless a
// deformer reads one of them (its meshes would change too). The picture is the one a full load
// gives, since the kept parts are what a full load would build again from the same records.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/production.h"

namespace vantoris::preview {

// True when `next` differs from `playing` in its timeline (and what follows it) alone.
bool OnlyTimelineDiffers(const std::vector<uint8_t>& playing, const std::vector<uint8_t>& next);

// The ids of the pages `next` paints differently from `playing` when nothing else but the
// timeline differs and no deformer reads them; nullopt when the change is not such a page edit.
std::optional<std::vector<int>> ChangedPagesAlone(const std::vector<uint8_t>& playing, const std::vector<uint8_t>& next);

// Paints the pages `pageIds` of `next` into `playing` and uploads the textures cut from them again.
// False with the reason when they cannot be built.
bool RepaintPages(Production& playing, const std::vector<uint8_t>& next, const std::vector<int>& pageIds,
                  std::string* error);

// Builds `next`'s timeline into a new production and moves `playing`'s pages, textures and
// scenes into it, leaving `playing` with its timeline alone. Null with the reason when the
// timeline cannot be built.
std::unique_ptr<Production> RebuildTimeline(Production& playing, const std::vector<uint8_t>& next, std::string* error);

}  // namespace vantoris::preview
