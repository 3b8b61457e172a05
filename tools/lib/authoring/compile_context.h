// What the production compiler's sections share while they read one source: the source reader
// (its diagnostics), the options, the real size, the names given so far (pages, textures,
// scenes, and per scene its objects, cameras and sets), the source position of every record,
// and the checked conversions from YAML scalars to stored values. Each section of the format
// (compile_sections.h) reads its part of the source into the records through one context, in
// the order the loader builds them, so a name is known before a later section refers to it.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "authoring/production_compiler.h"
#include "authoring/source_names.h"
#include "authoring/source_reader.h"
#include "model/production.h"

namespace vantoris {

using YAML::Node;

constexpr double kPi = 3.14159265358979323846;
// The timeline's step: start and end are stored in 10 ms steps.
constexpr int kTimeStepMs = 10;

struct TimeValue {
  bool ok = false;
  int ms = 0;
};

// Source positions of the records, parallel to the records, so that faults found in the written
// blob can be named at their place in the source.
struct SceneMarks {
  std::vector<YAML::Mark> lights, objects, cameras, sets;
  std::vector<std::vector<YAML::Mark>> cameraKeys;
  std::vector<std::vector<YAML::Mark>> tracks;                  // [set][animated object]
  std::vector<std::vector<std::vector<YAML::Mark>>> trackKeys;  // [set][animated object][key]
};

struct SourceMarks {
  std::vector<YAML::Mark> pages, textures, scenes, timeline;
  std::vector<std::vector<YAML::Mark>> ops;  // [page][operation]
  std::vector<SceneMarks> sceneParts;        // [scene]
};

// A named thing with an id: pages, textures, scenes, cameras, sets and objects.
struct NameIndex {
  std::map<std::string, int> ids;
  std::map<std::string, int> positions;  // index in its list
  std::map<std::string, YAML::Mark> marks;
};

struct SceneNames {
  NameIndex objects, cameras, sets;
  // Origins in ms (none when not given), per camera and per set in list order.
  std::vector<std::optional<int>> cameraOrigins, setOrigins;
  std::vector<int> cameraIds, setIds;
  std::vector<int> objectTypes;
};

// A section of the source that is a list of entries. Named sections give each entry an id (an
// explicit id: first, then the smallest free ones) and a name others refer to; an entry that is
// a map is checked for unknown keys against `keys` (null: the section checks its entries itself).
struct ListSection {
  const char* key;                     // "pages": the list's key, for messages
  const char* noun = nullptr;          // "page": what an entry is called; null for unnamed entries
  const char* entry = nullptr;         // "a page", for messages
  const char* const* keys = nullptr;   // the keys an entry takes
  int idHigh = 255;                    // ids run 0 to idHigh
};

class CompileContext {
 public:
  CompileContext(const CompileOptions& options, SourceReader& reader) : options(options), r(reader) {}

  const CompileOptions& options;
  SourceReader& r;
  int realSize = 2;
  NameIndex pages, textures, scenes;
  std::vector<SceneNames> sceneNames;  // [scene]
  SourceMarks marks;
  bool usesMusic = false;
  // The show's loop length and end, which times may name as `loop` and `end`.
  int loopMs = kTimelineLengthMs, endMs = kShowEndMs;

  // The walk every list section begins with: the list checked, ids and names given, each entry's
  // place recorded in `entryMarks`, `records` sized to the list, then visit(entry, id, record, i)
  // for each entry that is a map (ids are -1 for unnamed sections).
  template <class Record, class Visit>
  void EachEntry(const Node& list, const ListSection& section, NameIndex* index, std::vector<Record>& records,
                 std::vector<YAML::Mark>& entryMarks, Visit visit) {
    if (!list) return;
    if (!r.ExpectList(list, section.key)) return;
    const std::vector<int> ids = section.noun ? AssignIds(list, 0, section.idHigh, section.noun, *index)
                                              : std::vector<int>(list.size(), -1);
    records.resize(list.size());
    entryMarks.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const Node item = list[i];
      entryMarks[i] = item.Mark();
      if (section.keys && !r.ExpectMap(item, section.entry, section.keys)) continue;
      visit(item, ids[i], records[i], i);
    }
  }

  // ----- conversions: each reports a fault at its node -----

  template <class Count>
  void EmptyCount(const Node& map, const char* key, Count& out) {
    if (!map[key]) return;
    if (auto v = r.Integer(map[key], std::numeric_limits<Count>::min(), 0, key)) out = static_cast<Count>(*v);
  }

  // The integer at map[key] in low..high into out; false when absent or faulty.
  template <class T>
  bool Int(const Node& map, const char* key, int64_t low, int64_t high, T& out) {
    const Node n = map[key];
    if (!n) return false;
    if (auto v = r.Integer(n, low, high, key)) {
      out = static_cast<T>(*v);
      return true;
    }
    return false;
  }

  // A byte flag: true/false or a number 0..255.
  bool ByteFlag(const Node& map, const char* key, uint8_t& out);
  bool Flag(const Node& map, const char* key);
  // A name from a table or a number in range.
  std::optional<int> Coded(const Node& n, const NameTable& table, int high, const char* what);
  static bool IsNumber(const Node& n);
  // A reference by name (looked up in `index`) or by number.
  std::optional<int> Ref(const Node& n, const NameIndex& index, int64_t low, int64_t high, const char* what);
  // Ids for a list of named things: explicit ids first, then the smallest unused ones from `low`.
  std::vector<int> AssignIds(const Node& list, int low, int high, const char* what, NameIndex& index);
  // Milliseconds: an integer, a musical position "order:row[+ticks]", or the words `loop` and `end`
  // (the show's loop length and end).
  TimeValue Time(const Node& n, const char* what);
};

}  // namespace vantoris
