// The production compiler: a readable YAML source (docs/production-format.md) to a production
// blob. Names become ids, natural units become stored values, musical positions become show-clock
// milliseconds, change masks are derived; the records are then written with WriteProduction and
// the result is checked like any blob (production_check.h), each fault reported at the source
// line and column of the record it concerns.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "authoring/music_clock.h"
#include "authoring/source_index.h"
#include "authoring/source_reader.h"
#include "loader/production_records.h"

namespace vantoris {

struct CompileOptions {
  const MusicClock* music = nullptr;  // needed only when the source uses musical positions
};

struct CompiledProduction {
  ProductionRecords records;
  std::vector<uint8_t> blob;                   // empty when compiling failed
  std::vector<SourceDiagnostic> diagnostics;   // errors and warnings, in source order
  bool usesMusicalPositions = false;           // some time was written as order:row
  // The ids the source's names were given: scenes by name, and each scene's objects by name (under
  // the scene's id), so that tools can take names wherever they take ids.
  std::map<std::string, int> sceneIds;
  std::map<int, std::map<std::string, int>> objectIds;
  SourceIndex index;  // the names, ids and lines of what was compiled
};

// True when the source compiled without errors (warnings may remain).
bool CompileProductionSource(const std::string& text, const CompileOptions& options, CompiledProduction& out);

}  // namespace vantoris
