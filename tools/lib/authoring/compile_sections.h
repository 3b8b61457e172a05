// The production source's sections, each read into its records by its own part of the compiler,
// as the loader builds them: texture pages and their operations, textures, scenes (fog, lights,
// objects, cameras, animation sets and tracks), and the timeline. Each reports its faults through
// the context and records every record's source position in context.marks.
#pragma once

#include "authoring/compile_context.h"
#include "loader/production_records.h"

namespace vantoris {

void CompilePages(CompileContext& c, const Node& list, ProductionRecords& p);
void CompileTextures(CompileContext& c, const Node& list, ProductionRecords& p);
void CompileScenes(CompileContext& c, const Node& list, ProductionRecords& p);
void CompileTimeline(CompileContext& c, const Node& list, ProductionRecords& p);

// One object of a scene (compile_objects.cpp), its id given, names resolved in `names`.
ObjectRecord CompileObject(CompileContext& c, const Node& o, int id, const SceneNames& names);

}  // namespace vantoris
