#include "authoring/yaml_merge.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace vantoris {

namespace {

// No well-meant source nests deeper than this.
constexpr int kMaxDepth = 64;

// Maps and lists already resolved: an alias shares its node, so each is resolved once, and an
// alias that points back at a map holding it ends the walk there.
struct Walk {
  SourceReader& reader;
  std::unordered_map<int, std::vector<YAML::Node>> seen;  // by the place each starts in the text

  bool FirstVisit(const YAML::Node& node) {
    std::vector<YAML::Node>& here = seen[node.Mark().pos];
    for (const YAML::Node& s : here)
      if (s.is(node)) return false;
    here.push_back(node);
    return true;
  }
};

bool HasKey(const YAML::Node& map, const std::string& key) {
  for (const auto& item : map)
    if (item.first.IsScalar() && item.first.Scalar() == key) return true;
  return false;
}

void Resolve(YAML::Node node, Walk& walk, int depth) {
  if (depth > kMaxDepth || !(node.IsMap() || node.IsSequence()) || !walk.FirstVisit(node)) return;
  SourceReader& reader = walk.reader;
  if (node.IsSequence()) {
    for (YAML::Node item : node) Resolve(item, walk, depth + 1);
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
  for (auto item : node) Resolve(item.second, walk, depth + 1);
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
    Resolve(source, walk, depth + 1);
    // The map's own keys win, then the earlier merged maps.
    for (const auto& item : source)
      if (item.first.IsScalar() && !HasKey(node, item.first.Scalar())) node.force_insert(item.first, item.second);
  }
  if (sources.empty()) reader.Error(merged.Mark(), "<<: merges a map (an alias such as *base) or a list of maps");
}

}  // namespace

void ApplyMergeKeys(YAML::Node root, SourceReader& reader) {
  Walk walk{reader, {}};
  Resolve(root, walk, 0);
}

}  // namespace vantoris
