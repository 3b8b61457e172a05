// How the preview names a timeline entry to its author: by what it draws, in the source's own
// words ("scene garden", "rect stone", "distort wobble"), and by where it is written
// ("show.yaml:262"). A blob without its source has no names or lines: entries are then named by
// kind and numbered.
#pragma once

#include <string>
#include <vector>

#include "authoring/source_index.h"
#include "model/production.h"

namespace vantoris::preview {

// The entries of a production in timeline order (the order they draw in).
std::vector<const TimelineEntry*> TimelineEntries(const Production& production);

// "scene garden", "rect stone", "rect", "capture 2", "distort wobble".
std::string EntryLabel(const TimelineEntry& entry, const SourceIndex& index);

// "show.yaml:262" for entry `number` (0-based); "entry 12" without a source line.
std::string EntryPlace(int number, const std::string& sourceFile, const SourceIndex& index);

// The entry an author means by `reference`: the one written at that source line (any line of its
// map), or without a source, the 1-based entry number. -1 when none.
int EntryByReference(int reference, const SourceIndex& index, int entryCount);

}  // namespace vantoris::preview
