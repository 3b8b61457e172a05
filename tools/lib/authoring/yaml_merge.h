// YAML merge keys in the production source: a map with `<<: *base` (or `<<: [*a, *b]`) takes
// every key of the merged maps that it does not give itself, so that similar entries are written
// once with their differences (`{<<: *tree, name: tree2, position: [4, 0, 1]}`). The YAML reader
// keeps `<<` as an ordinary key; this resolves it in place before the compiler reads the tree.
#pragma once

#include <yaml-cpp/yaml.h>

#include "authoring/source_reader.h"

namespace vantoris {

// Resolves every merge key under `root`; a `<<` whose value is not a map or a list of maps is
// reported and removed.
void ApplyMergeKeys(YAML::Node root, SourceReader& reader);

}  // namespace vantoris
