// What the section builders of LoadProductionData share while one production is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "loader/load_production.h"

namespace vantoris {

// The record being built, put into words only when a fault is reported: "scene[1] (id 4),
// object[3] (id 12)". A name points to its enclosing record's name.
struct RecordName {
  static constexpr int kNoId = -1000000;
  const char* label;
  size_t index;
  int id = kNoId;
  const RecordName* parent = nullptr;
  std::string Describe() const;
};

struct BuildContext {
  Production& production;
  const LoadOptions& options;
  int64_t bytes = 0;  // the memory the records built so far hold, roughly
  bool failed = false;
  std::string error;

  // Whether `more` bytes still fit the budget; records the fault naming `where` if not.
  bool Fits(uint32_t offset, int64_t more, const RecordName& where);
  // Charges `more` bytes; false (and a fault) when the budget is exceeded.
  bool Charge(uint32_t offset, int64_t more, const RecordName& where) {
    if (!Fits(offset, more, where)) return false;
    bytes += more;
    return true;
  }
  // Records the first fault as "<what>, at byte offset <offset>"; returns false for convenience.
  bool Fail(uint32_t offset, const std::string& what);
};

// Builds one scene and puts it at the head of production.scenes. False after a fault.
bool BuildScene(BuildContext& context, const SceneRecord& record, size_t sceneIndex);

}  // namespace vantoris
