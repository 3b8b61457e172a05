// What the section builders of LoadProductionData share while one production is built.
#pragma once

#include <cstdint>
#include <string>

#include "loader/load_production.h"

namespace vantoris {

struct BuildContext {
  Production& production;
  const LoadOptions& options;
  int64_t bytes = 0;  // the memory the records built so far hold, roughly
  bool failed = false;
  std::string error;

  // Whether `more` bytes still fit the budget; records the fault naming `where` if not.
  bool Fits(uint32_t offset, int64_t more, const std::string& where) {
    if (bytes + more <= options.maxBytes) return true;
    return Fail(offset, where + ": building it would need more than " + std::to_string(options.maxBytes) +
                            " bytes of memory");
  }
  // Charges `more` bytes; false (and a fault) when the budget is exceeded.
  bool Charge(uint32_t offset, int64_t more, const std::string& where) {
    if (!Fits(offset, more, where)) return false;
    bytes += more;
    return true;
  }

  // Records the first fault as "<what>, at byte offset <offset>"; returns false for convenience.
  bool Fail(uint32_t offset, const std::string& what) {
    if (!failed) {
      failed = true;
      error = what + ", at byte offset " + std::to_string(offset);
    }
    return false;
  }
};

// Builds one scene and puts it at the head of production.scenes. False after a fault.
bool BuildScene(BuildContext& context, const SceneRecord& record, size_t sceneIndex);

}  // namespace vantoris
