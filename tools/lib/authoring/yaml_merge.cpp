#include "authoring/yaml_merge.h"

#include <string>
#include <vector>

namespace vantoris {

namespace {

// Aliases may point back at a map that holds them; no well-meant source nests deeper than this.
constexpr int kMaxDepth = 64;

bool HasKey(const YAML::Node& map, const std::string& key) {
  for (const auto& item : map)
    if (item.first.IsScalar() && item.first.Scalar() == key) return true;
  return false;
}

void Resolve(YAML::Node node, SourceReader& reader, int depth) {
  if (depth > kMaxDepth) return;
  if (node.IsSequence()) {
    for (YAML::Node item : node) Resolve(item, reader, depth + 1);
    return;
  }
  if (!node.IsMap()) return;
  YAML::Node merged;
  bool merges = false;
  for (const auto& item : node) {
    if (item.first.IsScalar() && item.first.Scalar() == "<<") {
      merges = true;
      merged = item.second;
    }
  }
  for (auto item : node) Resolve(item.second, reader, depth + 1);
  if (!merges) return;
  node.remove("<<");
  std::vector<YAML::Node> sources;
  if (merged.IsMap()) sources.push_back(merged);
  else if (merged.IsSequence())
    for (const YAML::Node& m : merged) sources.push_back(m);
  for (const YAML::Node& source : sources) {
    if (!source.IsMap()) {
      reader.Error(source.Mark(), "<<: merges a map (an alias such as *base) or a list of maps");
      continue;
    }
    Resolve(source, reader, depth + 1);
    // The map's own keys win, then the earlier merged maps.
    for (const auto& item : source)
      if (item.first.IsScalar() && !HasKey(node, item.first.Scalar())) node.force_insert(item.first, item.second);
  }
  if (sources.empty()) reader.Error(merged.Mark(), "<<: merges a map (an alias such as *base) or a list of maps");
}

}  // namespace

void ApplyMergeKeys(YAML::Node root, SourceReader& reader) { Resolve(root, reader, 0); }

}  // namespace vantoris
