// What the section builders of LoadProductionData share while one production is built.
#pragma once

#include <cstdint>
#include <string>

#include "loader/load_production.h"

namespace vantoris {

struct BuildContext {
  Production& production;
  const LoadOptions& options;
  int64_t meshElements = 0;  // vertices plus faces built so far
  bool failed = false;
  std::string error;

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
