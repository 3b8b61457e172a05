/*
 * Turns a YAML source into a production blob and reports faults at their place in that source.
 * CompileProductionSource parses the text, applies merge keys, compiles the sections into records
 * through a shared CompileContext, writes the blob and has CheckProduction read it back. The
 * records built here have no byte offsets, so the check works on the decoded copy, and
 * OffsetPlaces ties its offsets to the marks gathered while compiling. Findings from each stage
 * end up in one SourceReader, and the blob is handed out only when none of them is an error.
 */
#include "authoring/production_compiler.h"

#include <yaml-cpp/depthguard.h>

#include <algorithm>
#include <map>

#include "authoring/compile_sections.h"
#include "authoring/production_check.h"
#include "authoring/production_writer.h"
#include "authoring/yaml_faults.h"
#include "authoring/yaml_merge.h"
#include "base/format_message.h"
#include "model/scene.h"

namespace vantoris {

namespace {

const char* const kTopKeys[] = {"realSize", "show", "pages", "textures", "scenes", "timeline", "emptyPageCount",
                                "emptyTextureCount", "emptyTimelineCount", nullptr};
const char* const kShowKeys[] = {"title", "loop", "end", nullptr};

// Gives no value when the time cannot be read or is below 1 ms. Zero has to be refused because the
// loop length is what the timeline's clock is taken modulo.
std::optional<int> ShowTime(CompileContext& c, const Node& n, const char* what) {
  const TimeValue t = c.Time(n, what);
  if (!t.ok) return std::nullopt;
  if (t.ms < 1) {
    c.r.Error(n, std::string(what) + " must be after 0 ms");
    return std::nullopt;
  }
  return t.ms;
}

// `show: {title, loop, end}`: without it the blob has no show record and plays the default length.
// The end defaults to the end of the music's first pass, the loop to the end.
void CompileShow(CompileContext& c, const Node& show, ProductionRecords& p) {
  if (!show || !c.r.ExpectMap(show, "show", kShowKeys)) return;
  p.hasShowRecord = true;
  if (show["title"]) {
    if (auto title = c.r.String(show["title"], "title")) {
      // The limit counts bytes, not letters: 128 letters of two bytes each in UTF-8 make 256 bytes
      // and are refused.
      if (title->size() > 255) c.r.Error(show["title"], "the title is longer than 255 bytes");
      else p.title = *title;
    }
  }
  std::optional<int> end, loop;
  if (show["end"]) end = ShowTime(c, show["end"], "the show's end");
  if (show["loop"]) loop = ShowTime(c, show["loop"], "the loop length");
  // This asks whether the key is written, not whether it gave a value, so a faulty end: is not
  // replaced by the music's length. With end: at 60000 ms and no loop:, both become 60000; a loop:
  // of 30000 leaves the end at 60000.
  if (!show["end"]) {
    if (c.options.music && c.options.music->passEndMs() > 0) end = c.options.music->passEndMs();
    else c.r.Error(show, "the show's end is needed (end:), as the music's first pass has no known end");
  }
  // Without a usable end or loop the function leaves before the assignments, so records and
  // context get both times or neither.
  if (!end) return;
  if (!show["loop"]) loop = end;
  if (!loop) return;
  p.endMs = static_cast<uint32_t>(*end);
  p.loopMs = static_cast<uint32_t>(*loop);
  // The context gets its own copies so that the sections compiled after this one can reach them.
  c.loopMs = *loop;
  c.endMs = *end;
}

// The sections in the order the loader builds them, so names are given before they are used.
bool CompileSections(CompileContext& c, const Node& root, ProductionRecords& p) {
  if (!c.r.ExpectMap(root, "the production", kTopKeys)) return false;
  if (root["realSize"]) {
    if (auto v = c.r.Integer(root["realSize"], 1, 4, "realSize")) c.realSize = static_cast<int>(*v);
  }
  // Stored whether or not the source gives realSize, so the record then holds the context's
  // initial value.
  p.realSize = static_cast<uint8_t>(c.realSize);
  c.EmptyCount<int8_t>(root, "emptyPageCount", p.pagesEmptyCount);
  c.EmptyCount<int8_t>(root, "emptyTextureCount", p.texturesEmptyCount);
  c.EmptyCount<int16_t>(root, "emptyTimelineCount", p.timelineEmptyCount);
  CompileShow(c, root["show"], p);
  CompilePages(c, root["pages"], p);
  CompileTextures(c, root["textures"], p);
  CompileScenes(c, root["scenes"], p);
  CompileTimeline(c, root["timeline"], p);
  // A fault in one section does not stop the next, so one compile reports faults from several.
  // Errors that were in the reader before, such as those from merge keys, make this false too.
  return !c.r.HasErrors();
}

// A record's place in the source: where it is written and what the source calls it.
struct SourcePlace {
  YAML::Mark mark;
  std::string label;  // "scene 'stage', object 'crystal'"
};

// Testing the node itself first is needed: looking up a missing key in a const node gives an
// invalid one, and yaml-cpp throws when that is asked for its type.
std::string Scalar(const Node& n) { return n && n.IsScalar() ? n.Scalar() : std::string(); }

// "page 'title'", or "unnamed page" for an entry without a name.
std::string Called(const Node& item, const char* noun) {
  const std::string name = item.IsMap() ? Scalar(item["name"]) : std::string();
  return name.empty() ? std::string("unnamed ") + noun : std::string(noun) + " '" + name + "'";
}

// Counts from 1 for people reading the source, while the checker's own names count from 0: its
// key[3] is "key #4" here.
std::string Ordinal(const char* noun, size_t i) { return std::string(noun) + " #" + std::to_string(i + 1); }

// Out of range it returns a null node rather than an invalid one, so callers can go on to ask
// IsMap and arrive at an "unnamed" label.
Node At(const Node& list, size_t i) { return list && list.IsSequence() && i < list.size() ? list[i] : Node(); }

// A texture operation by its kind, and a text by its words.
std::string OpLabel(const Node& op) {
  // An operation is a map with a single key, its kind. {text: {text: Hello}} becomes "text
  // operation 'Hello'"; anything of another shape is just "operation".
  if (!op.IsMap() || op.size() != 1) return "operation";
  const std::string kind = op.begin()->first.Scalar();
  const Node f = op.begin()->second;
  const std::string text = f.IsMap() ? Scalar(f["text"]) : std::string();
  return kind + " operation" + (text.empty() ? "" : " '" + text + "'");
}

// A timeline entry by what it draws and when it starts, as written.
std::string EntryLabel(const Node& e) {
  // The parts are added in a fixed order and absent ones are skipped: kind view, scene stage and
  // start 1500 give "view entry of scene 'stage' starting 1500".
  if (!e.IsMap()) return "timeline entry";
  const std::string kind = Scalar(e["kind"]);
  std::string label = kind.empty() ? "timeline entry" : kind + " entry";
  if (!Scalar(e["scene"]).empty()) label += " of scene '" + Scalar(e["scene"]) + "'";
  if (!Scalar(e["texture"]).empty()) label += " with texture '" + Scalar(e["texture"]) + "'";
  if (!Scalar(e["effect"]).empty()) label += " (" + Scalar(e["effect"]) + ")";
  if (!Scalar(e["slot"]).empty()) label += " of slot " + Scalar(e["slot"]);
  if (!Scalar(e["start"]).empty()) label += " starting " + Scalar(e["start"]);
  return label;
}

// Relies on decoded records, marks and source lists sharing their indices. The caller has to keep
// s within sceneParts, and m.scenes must reach as far. Where two records begin at the same offset,
// the one entered later replaces the earlier.
void SceneLabels(const ProductionRecords& decoded, const SourceMarks& m, const Node& source, size_t s,
                 std::map<size_t, SourcePlace>& out) {
  const SceneRecord& scene = decoded.scenes[s];
  const SceneMarks& sm = m.sceneParts[s];
  auto put = [&](size_t offset, const std::vector<YAML::Mark>& marks, size_t i, std::string label) {
    if (i < marks.size()) out[offset] = {marks[i], std::move(label)};
  };
  const std::string sceneLabel = Called(source, "scene");
  out[scene.offset] = {m.scenes[s], sceneLabel};
  const Node objects = source.IsMap() ? source["objects"] : Node();
  const Node cameras = source.IsMap() ? source["cameras"] : Node();
  const Node sets = source.IsMap() ? source["animSets"] : Node();
  for (size_t i = 0; i < scene.lights.size(); ++i) put(scene.lights[i].offset, sm.lights, i, sceneLabel + ", " + Ordinal("light", i));
  for (size_t i = 0; i < scene.objects.size(); ++i)
    put(scene.objects[i].offset, sm.objects, i, sceneLabel + ", " + Called(At(objects, i), "object"));
  for (size_t c = 0; c < scene.cameraPaths.size(); ++c) {
    const std::string cameraLabel = sceneLabel + ", " + Called(At(cameras, c), "camera");
    put(scene.cameraPaths[c].offset, sm.cameras, c, cameraLabel);
    for (size_t k = 0; k < scene.cameraPaths[c].keys.size() && c < sm.cameraKeys.size(); ++k)
      put(scene.cameraPaths[c].keys[k].offset, sm.cameraKeys[c], k, cameraLabel + ", " + Ordinal("key", k));
  }
  for (size_t a = 0; a < scene.animSets.size(); ++a) {
    const std::string setLabel = sceneLabel + ", " + Called(At(sets, a), "animation set");
    put(scene.animSets[a].offset, sm.sets, a, setLabel);
    // Tracks run over the animated objects in order.
    std::vector<size_t> animated;
    // Uses the same pairing as the checker: track t belongs to the t-th object whose type is
    // animated, so the two must change together.
    for (size_t i = 0; i < scene.objects.size(); ++i)
      if (!IsUnanimatedType(scene.objects[i].type())) animated.push_back(i);
    for (size_t t = 0; t < scene.animSets[a].tracks.size() && a < sm.tracks.size(); ++t) {
      const std::string trackLabel =
          setLabel + ", track of " + (t < animated.size() ? Called(At(objects, animated[t]), "object") : "an object");
      put(scene.animSets[a].tracks[t].offset, sm.tracks[a], t, trackLabel);
      for (size_t k = 0; k < scene.animSets[a].tracks[t].keys.size() && t < sm.trackKeys[a].size(); ++k)
        put(scene.animSets[a].tracks[t].keys[k].offset, sm.trackKeys[a][t], k, trackLabel + ", " + Ordinal("key", k));
    }
  }
}

// Offsets of the written blob's records mapped to the source places that made them.
std::map<size_t, SourcePlace> OffsetPlaces(const ProductionRecords& decoded, const SourceMarks& m, const Node& root) {
  // Needs the decoded records, since those carry the offsets that become the keys. A record
  // without a mark gets no entry, and PlaceAt then falls back to the one before it.
  std::map<size_t, SourcePlace> out;
  auto put = [&](size_t offset, const std::vector<YAML::Mark>& marks, size_t i, std::string label) {
    if (i < marks.size()) out[offset] = {marks[i], std::move(label)};
  };
  const Node pages = root["pages"], textures = root["textures"], scenes = root["scenes"], timeline = root["timeline"];
  for (size_t i = 0; i < decoded.pages.size(); ++i) {
    const std::string pageLabel = Called(At(pages, i), "page");
    put(decoded.pages[i].offset, m.pages, i, pageLabel);
    const Node page = At(pages, i);
    const Node ops = page.IsMap() ? page["ops"] : Node();
    for (size_t k = 0; k < decoded.pages[i].ops.size() && i < m.ops.size(); ++k)
      put(decoded.pages[i].ops[k].offset, m.ops[i], k, pageLabel + ", " + OpLabel(At(ops, k)));
  }
  for (size_t i = 0; i < decoded.textures.size(); ++i)
    put(decoded.textures[i].offset, m.textures, i, Called(At(textures, i), "texture"));
  for (size_t s = 0; s < decoded.scenes.size() && s < m.sceneParts.size(); ++s)
    SceneLabels(decoded, m, At(scenes, s), s, out);
  for (size_t i = 0; i < decoded.timeline.size(); ++i)
    put(decoded.timeline[i].offset, m.timeline, i, EntryLabel(At(timeline, i)));
  return out;
}

// The place of the record holding `offset`: the last one starting at or before it.
const SourcePlace* PlaceAt(const std::map<size_t, SourcePlace>& places, size_t offset) {
  // upper_bound finds the first place after the offset, so the one before it is the answer. With
  // places at 10, 40 and 90, offset 55 gives the one at 40, and offset 5 gives null.
  auto it = places.upper_bound(offset);
  if (it == places.begin()) return nullptr;
  return &std::prev(it)->second;
}

// The named things of one list, in list order.
std::vector<SourceName> Named(const NameIndex& index) {
  // Each name in ids must also be in positions and marks, as at() throws otherwise. Marks count
  // lines from 0, hence the + 1.
  std::vector<std::pair<int, SourceName>> byPosition;
  for (const auto& [name, id] : index.ids)
    byPosition.push_back({index.positions.at(name), SourceName{name, id, index.marks.at(name).line + 1}});
  std::sort(byPosition.begin(), byPosition.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SourceName> out;
  for (auto& [position, name] : byPosition) out.push_back(std::move(name));
  return out;
}

SourceIndex IndexOf(const CompileContext& context, const ProductionRecords& records) {
  SourceIndex index;
  index.realSize = records.realSize;
  index.pages = Named(context.pages);
  index.textures = Named(context.textures);
  // One entry per scene, named or not, keeps the index lined up with the scene list; the named
  // scenes are then put in at their positions.
  index.scenes.resize(context.sceneNames.size());
  for (const SourceName& scene : Named(context.scenes)) {
    const size_t position = static_cast<size_t>(context.scenes.positions.at(scene.name));
    if (position < index.scenes.size()) index.scenes[position].scene = scene;
  }
  for (size_t i = 0; i < index.scenes.size(); ++i) {
    SourceSceneIndex& scene = index.scenes[i];
    scene.objects = Named(context.sceneNames[i].objects);
    if (i < records.scenes.size()) scene.scene.id = records.scenes[i].id;
    // Lines count from 1, so a 0 here means no name filled the entry in: the scene is unnamed and
    // takes the line of its own mark.
    if (scene.scene.line == 0 && i < context.marks.scenes.size()) scene.scene.line = context.marks.scenes[i].line + 1;
  }
  for (const YAML::Mark& mark : context.marks.timeline) index.timelineLines.push_back(mark.line + 1);
  return index;
}

// The checker's message with the record named as the source names it, when the record is known.
std::string InSourceTerms(const ProductionDiagnostic& d, const SourcePlace* place, size_t offset,
                          const std::map<size_t, SourcePlace>& places) {
  // The offset must be the exact start of a known record, because PlaceAt also returns a record
  // that merely comes before it. For where = "texture[2] (id 9)", 17 characters long, 19 are cut,
  // and "texture 'sky': names texture page 7, which does not exist" can result.
  if (!place || d.where.empty() || places.count(offset) == 0 || d.message.size() < d.where.size() + 2)
    return d.message;
  return place->label + ": " + d.message.substr(d.where.size() + 2);
}

}  // namespace

bool CompileProductionSource(const std::string& text, const CompileOptions& options, CompiledProduction& out) {
  out = CompiledProduction{};
  SourceReader reader;
  Node root;
  // DeepRecursion derives from YAML::Exception, so its handler has to stand first or the general
  // one would take it.
  try {
    root = YAML::Load(text);
  } catch (const YAML::DeepRecursion& e) {
    // The reader's own guard against a stack overflow; its message would only say "bad file".
    reader.Error(e.mark, FormatMessage("lists and maps are nested deeper than %d levels; the reader stops there",
                                       e.depth() - 1));
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  } catch (const YAML::Exception& e) {
    // The reader names where it gave up; a fault the scan finds at or before that place is the cause.
    const std::optional<YamlFault> fault = FindYamlFault(text);
    if (fault && (e.mark.line < 0 || fault->line <= e.mark.line + 1)) {
      YAML::Mark mark;
      mark.line = fault->line - 1;
      mark.column = fault->column - 1;
      reader.Error(mark, fault->message);
    } else {
      reader.Error(e.mark, e.msg);
    }
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  }
  if (!root || root.IsNull()) {
    reader.Error(YAML::Mark(), "the source is empty");
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  }
  // Comes before the sections are compiled, because they and the labels made later read this same
  // tree.
  ApplyMergeKeys(root, reader);
  CompileContext context(options, reader);
  bool ok = CompileSections(context, root, out.records);
  // The index and id tables are filled even when the sections had errors, from whatever was
  // compiled up to then.
  out.usesMusicalPositions = context.usesMusic;
  out.index = IndexOf(context, out.records);
  out.sceneIds = context.scenes.ids;
  for (size_t s = 0; s < context.sceneNames.size() && s < out.records.scenes.size(); ++s)
    for (const auto& [name, id] : context.sceneNames[s].objects.ids) out.objectIds[out.records.scenes[s].id][name] = id;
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
      const std::map<size_t, SourcePlace> places = OffsetPlaces(decoded, context.marks, root);
      for (const ProductionDiagnostic& d : checks) {
        const SourcePlace* place = PlaceAt(places, d.offset);
        // Without a place, which happens when the offset lies before the first known record, the
        // finding gets a default mark.
        const YAML::Mark mark = place ? place->mark : YAML::Mark();
        const std::string message = InSourceTerms(d, place, d.offset, places);
        if (d.severity == ProductionDiagnostic::kError) reader.Error(mark, message);
        else reader.Warning(mark, message);
      }
      // Warnings alone do not hold the blob back. After an error out.blob stays empty, though
      // out.records keeps what was compiled.
      if (checked) out.blob = std::move(blob);
      ok = checked;
    }
  }
  // Puts the findings of the different stages in source order. The sort is stable, so those at the
  // same line and column stay in the order they were reported.
  std::stable_sort(reader.diagnostics.begin(), reader.diagnostics.end(),
                   [](const SourceDiagnostic& a, const SourceDiagnostic& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  out.diagnostics = std::move(reader.diagnostics);
  return ok;
}

}  // namespace vantoris
