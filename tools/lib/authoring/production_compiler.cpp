#include "authoring/production_compiler.h"

#include <algorithm>
#include <map>

#include "authoring/compile_sections.h"
#include "authoring/production_check.h"
#include "authoring/production_writer.h"

namespace vantoris {

namespace {

const char* const kTopKeys[] = {"realSize", "pages", "textures", "scenes", "timeline", "emptyPageCount",
                                "emptyTextureCount", "emptyTimelineCount", nullptr};

// The sections in the order the loader builds them, so names are given before they are used.
bool CompileSections(CompileContext& c, const Node& root, ProductionRecords& p) {
  if (!c.r.ExpectMap(root, "the production", kTopKeys)) return false;
  if (root["realSize"]) {
    if (auto v = c.r.Integer(root["realSize"], 1, 4, "realSize")) c.realSize = static_cast<int>(*v);
  }
  p.realSize = static_cast<uint8_t>(c.realSize);
  c.EmptyCount<int8_t>(root, "emptyPageCount", p.pagesEmptyCount);
  c.EmptyCount<int8_t>(root, "emptyTextureCount", p.texturesEmptyCount);
  c.EmptyCount<int16_t>(root, "emptyTimelineCount", p.timelineEmptyCount);
  CompilePages(c, root["pages"], p);
  CompileTextures(c, root["textures"], p);
  CompileScenes(c, root["scenes"], p);
  CompileTimeline(c, root["timeline"], p);
  return !c.r.HasErrors();
}

// Offsets of the written blob's records mapped to the source positions that made them.
std::map<size_t, YAML::Mark> OffsetMarks(const ProductionRecords& decoded, const SourceMarks& m) {
  std::map<size_t, YAML::Mark> out;
  auto put = [&](size_t offset, const std::vector<YAML::Mark>& marks, size_t i) {
    if (i < marks.size()) out[offset] = marks[i];
  };
  for (size_t i = 0; i < decoded.pages.size(); ++i) {
    put(decoded.pages[i].offset, m.pages, i);
    for (size_t k = 0; k < decoded.pages[i].ops.size() && i < m.ops.size(); ++k) put(decoded.pages[i].ops[k].offset, m.ops[i], k);
  }
  for (size_t i = 0; i < decoded.textures.size(); ++i) put(decoded.textures[i].offset, m.textures, i);
  for (size_t s = 0; s < decoded.scenes.size() && s < m.sceneParts.size(); ++s) {
    const SceneRecord& scene = decoded.scenes[s];
    const SceneMarks& sm = m.sceneParts[s];
    out[scene.offset] = m.scenes[s];
    for (size_t i = 0; i < scene.lights.size(); ++i) put(scene.lights[i].offset, sm.lights, i);
    for (size_t i = 0; i < scene.objects.size(); ++i) put(scene.objects[i].offset, sm.objects, i);
    for (size_t c = 0; c < scene.cameraPaths.size(); ++c) {
      put(scene.cameraPaths[c].offset, sm.cameras, c);
      for (size_t k = 0; k < scene.cameraPaths[c].keys.size() && c < sm.cameraKeys.size(); ++k)
        put(scene.cameraPaths[c].keys[k].offset, sm.cameraKeys[c], k);
    }
    for (size_t a = 0; a < scene.animSets.size(); ++a) {
      put(scene.animSets[a].offset, sm.sets, a);
      for (size_t t = 0; t < scene.animSets[a].tracks.size() && a < sm.tracks.size(); ++t) {
        put(scene.animSets[a].tracks[t].offset, sm.tracks[a], t);
        for (size_t k = 0; k < scene.animSets[a].tracks[t].keys.size() && t < sm.trackKeys[a].size(); ++k)
          put(scene.animSets[a].tracks[t].keys[k].offset, sm.trackKeys[a][t], k);
      }
    }
  }
  for (size_t i = 0; i < decoded.timeline.size(); ++i) put(decoded.timeline[i].offset, m.timeline, i);
  return out;
}

YAML::Mark MarkAt(const std::map<size_t, YAML::Mark>& marks, size_t offset) {
  auto it = marks.upper_bound(offset);
  if (it == marks.begin()) return YAML::Mark();
  return std::prev(it)->second;
}

}  // namespace

bool CompileProductionSource(const std::string& text, const CompileOptions& options, CompiledProduction& out) {
  out = CompiledProduction{};
  SourceReader reader;
  Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    reader.Error(e.mark, e.msg);
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  }
  if (!root || root.IsNull()) {
    reader.Error(YAML::Mark(), "the source is empty");
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  }
  CompileContext context(options, reader);
  bool ok = CompileSections(context, root, out.records);
  out.usesMusicalPositions = context.usesMusic;
  if (ok) {
    std::vector<uint8_t> blob;
    ProductionError error;
    if (!WriteProduction(out.records, blob, &error)) {
      reader.Error(YAML::Mark(), error.message);
      ok = false;
    } else {
      ProductionRecords decoded;
      std::vector<ProductionDiagnostic> checks;
      const bool checked = CheckProduction(blob.data(), blob.size(), checks, &decoded);
      const std::map<size_t, YAML::Mark> marks = OffsetMarks(decoded, context.marks);
      for (const ProductionDiagnostic& d : checks) {
        const YAML::Mark mark = MarkAt(marks, d.offset);
        if (d.severity == ProductionDiagnostic::kError) reader.Error(mark, d.message);
        else reader.Warning(mark, d.message);
      }
      if (checked) out.blob = std::move(blob);
      ok = checked;
    }
  }
  std::stable_sort(reader.diagnostics.begin(), reader.diagnostics.end(),
                   [](const SourceDiagnostic& a, const SourceDiagnostic& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  out.diagnostics = std::move(reader.diagnostics);
  return ok;
}

}  // namespace vantoris
