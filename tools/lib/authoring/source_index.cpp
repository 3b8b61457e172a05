/*
 * Linear searches over a list of names, by id or by name; the first match wins and the result
 * refers to the caller's list.
 */
#include "authoring/source_index.h"

namespace vantoris {

const std::string& NameOfId(const std::vector<SourceName>& names, int id) {
  static const std::string kNone;
  for (const SourceName& n : names)
    if (n.id == id) return n.name;
  return kNone;
}

const SourceName* FindName(const std::vector<SourceName>& names, const std::string& name) {
  for (const SourceName& n : names)
    if (n.name == name) return &n;
  return nullptr;
}

}  // namespace vantoris
