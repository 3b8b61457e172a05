// Where a compiled production's things came from in its source: the names the source gave pages,
// textures, scenes and their objects (with the ids the compiler assigned and their lines), and the
// line of every timeline entry, in blob order. Tools that show a production to its author (the
// live preview) name things by these instead of by numbers.
#pragma once

#include <string>
#include <vector>

namespace vantoris {

struct SourceName {
  std::string name;
  int id = 0;
  int line = 0;  // 1-based
};

struct SourceSceneIndex {
  SourceName scene;
  std::vector<SourceName> objects;  // the named ones, in list order
};

struct SourceIndex {
  std::vector<SourceName> pages, textures;  // the named ones, in list order
  std::vector<SourceSceneIndex> scenes;     // every scene, in list order (an unnamed one has "")
  std::vector<int> timelineLines;           // 1-based, one per entry
  int realSize = 4;                         // bytes a real keeps (the source's realSize)
};

// The name given to `id` in `names`; empty when it has none.
const std::string& NameOfId(const std::vector<SourceName>& names, int id);
// The entry named `name`; null when there is none.
const SourceName* FindName(const std::vector<SourceName>& names, const std::string& name);

}  // namespace vantoris
