/*
 * Turns YAML nodes of a production source into the numbers its records hold: flags, codes, ids,
 * references and times. AssignIds must run over a list before Ref can resolve names into it, since
 * it fills the NameIndex that Ref searches. Time depends on loopMs and endMs being set already if
 * "loop" or "end" may occur, and on options.music for musical positions. Problems are reported
 * through r at the node concerned, and the caller gets an empty or unset result, so compiling can
 * go on and find further errors.
 */
#include "authoring/compile_context.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace vantoris {

// Returns true only when out was written. A missing key and a bad value both give false and leave
// out alone, so a default placed there beforehand survives.
bool CompileContext::ByteFlag(const Node& map, const char* key, uint8_t& out) {
  const Node n = map[key];
  if (!n) return false;
  if (n.IsScalar() && (n.Scalar() == "true" || n.Scalar() == "false" || n.Scalar() == "yes" || n.Scalar() == "no")) {
    out = (n.Scalar() == "true" || n.Scalar() == "yes") ? 1 : 0;
    return true;
  }
  if (auto v = r.Integer(n, 0, 255, key)) {
    out = static_cast<uint8_t>(*v);
    return true;
  }
  return false;
}

// A missing key and a value that is not a boolean both count as false.
bool CompileContext::Flag(const Node& map, const char* key) {
  const Node n = map[key];
  if (!n) return false;
  return r.Bool(n, key).value_or(false);
}

std::optional<int> CompileContext::Coded(const Node& n, const NameTable& table, int high, const char* what) {
  if (n.IsScalar()) {
    // Names are tried before numbers, so a table name that starts with a digit is still found.
    if (auto code = table.Code(n.Scalar())) return *code;
    if (IsNumber(n)) {
      if (auto i = r.Integer(n, 0, high, what)) return static_cast<int>(*i);
      return std::nullopt;
    }
  }
  r.Error(n, std::string("unknown ") + table.what + " '" + (n.IsScalar() ? n.Scalar() : std::string("?")) +
                 "' (one of " + table.List() + ", or a number 0 to " + std::to_string(high) + ")");
  return std::nullopt;
}

// Looks at the first character only: "4:0" and "-x" pass as well. This just chooses the path, and
// r.Integer then judges the whole text.
bool CompileContext::IsNumber(const Node& n) {
  if (!n.IsScalar() || n.Scalar().empty()) return false;
  const char c = n.Scalar()[0];
  return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+';
}

std::optional<int> CompileContext::Ref(const Node& n, const NameIndex& index, int64_t low, int64_t high,
                                       const char* what) {
  // A name starting with a digit or sign is read as a number and cannot be referred to by name. A
  // number is checked against the range only, not against the ids in the index.
  if (IsNumber(n)) {
    if (auto v = r.Integer(n, low, high, what)) return static_cast<int>(*v);
    return std::nullopt;
  }
  if (!n.IsScalar()) {
    r.Error(n, std::string(what) + " must be a name or a number");
    return std::nullopt;
  }
  auto it = index.ids.find(n.Scalar());
  if (it == index.ids.end()) {
    r.Error(n, std::string("no ") + what + " is named '" + n.Scalar() + "'");
    return std::nullopt;
  }
  return it->second;
}

// Works in three passes: stated ids, then free ones for the other items, then names. Stated ids
// must be collected first, or an earlier item could be given an id that a later one states. With
// low 0 and three items of which only the second has an id, 1, the result is 0, 1, 2.
std::vector<int> CompileContext::AssignIds(const Node& list, int low, int high, const char* what, NameIndex& index) {
  std::vector<int> ids(list.size(), -1);
  std::set<int> used;
  for (size_t i = 0; i < list.size(); ++i) {
    const Node item = list[i];
    if (!item.IsMap()) continue;
    if (item["id"]) {
      if (auto v = r.Integer(item["id"], low, high, (std::string(what) + " id").c_str())) {
        ids[i] = static_cast<int>(*v);
        used.insert(ids[i]);
      }
    }
  }
  int next = std::max(low, 0);
  for (size_t i = 0; i < list.size(); ++i) {
    const Node item = list[i];
    // An item whose stated id was refused is skipped too and keeps -1, as its error has already
    // been reported.
    if (!item.IsMap() || item["id"]) continue;
    while (used.count(next)) ++next;
    if (next > high) {
      r.Error(item, std::string("no ") + what + " id is left for this " + what);
      continue;
    }
    ids[i] = next;
    used.insert(next++);
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const Node item = list[i];
    if (!item.IsMap() || !item["name"]) continue;
    auto name = r.String(item["name"], "name");
    if (!name) continue;
    // The first item keeps a name used twice. YAML marks count lines from 0, hence the 1 added for
    // the message.
    if (index.ids.count(*name)) {
      const YAML::Mark& first = index.marks[*name];
      r.Error(item["name"], std::string("the ") + what + " name '" + *name + "' is already used at line " +
                                std::to_string(first.line + 1));
      continue;
    }
    // The name is entered even if the id is -1, so references to an item already reported do not
    // fail again as unknown names.
    index.ids[*name] = ids[i];
    index.positions[*name] = static_cast<int>(i);
    index.marks[*name] = item["name"].Mark();
  }
  return ids;
}

TimeValue CompileContext::Time(const Node& n, const char* what) {
  TimeValue t;
  if (!n.IsScalar()) {
    r.Error(n, std::string(what) + " must be milliseconds or a musical position order:row[+ticks]");
    return t;
  }
  if (n.Scalar() == "loop" || n.Scalar() == "end") {
    t.ok = true;
    t.ms = n.Scalar() == "loop" ? loopMs : endMs;
    return t;
  }
  MusicPosition position;
  if (ParseMusicPosition(n.Scalar(), position)) {
    // Set before the module is looked for, so it records that a musical position was used even
    // when resolving it fails.
    usesMusic = true;
    if (!options.music) {
      r.Error(n, std::string(what) + " '" + n.Scalar() + "' is a musical position, which needs a module (--module)");
      return t;
    }
    std::string why;
    std::optional<int> ms = options.music->TimeAt(position, &why);
    if (!ms) {
      r.Error(n, std::string(what) + " '" + n.Scalar() + "': " + why);
      return t;
    }
    t.ok = true;
    t.ms = *ms;
    return t;
  }
  if (auto v = r.Integer(n, -1000000, 1000000, what)) {
    t.ok = true;
    t.ms = static_cast<int>(*v);
    return t;
  }
  return t;
}

}  // namespace vantoris
