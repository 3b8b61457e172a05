/*
 * Translates between timeline entries and the words, lines and numbers an author knows them by.
 * TimelineEntries fixes the numbering, 0-based in list order, that EntryPlace and EntryByReference
 * share; the SourceIndex supplies names and lines, and where it has none the text falls back to
 * numbers.
 */
#include "preview/entry_names.h"

#include "authoring/source_names.h"

namespace vantoris::preview {

std::vector<const TimelineEntry*> TimelineEntries(const Production& production) {
  std::vector<const TimelineEntry*> entries;
  for (const TimelineEntry* e = production.timelineHead; e; e = e->next) entries.push_back(e);
  return entries;
}

namespace {

std::string SceneName(int id, const SourceIndex& index) {
  for (const SourceSceneIndex& scene : index.scenes)
    if (scene.scene.id == id && !scene.scene.name.empty()) return scene.scene.name;
  return std::to_string(id);
}

std::string OrNumber(const std::string& name, int id) { return name.empty() ? std::to_string(id) : name; }

}  // namespace

std::string EntryLabel(const TimelineEntry& entry, const SourceIndex& index) {
  switch (entry.kind) {
    case kKindRectangle:
      return entry.textured ? "rect " + OrNumber(NameOfId(index.textures, entry.textureId), entry.textureId) : "rect";
    case kKindSceneView: return "scene " + SceneName(entry.sceneId, index);
    case kKindClear: return "clear";
    case kKindCapture: return "capture " + std::to_string(entry.textureId);
    case kKindZoomEcho: return "echo " + std::to_string(entry.textureId);
    case kKindDistortion: {
      const char* effect = kEffectNames.Name(entry.effect);
      // The temporary string lives until the end of the whole return expression, so its c_str() is
      // still valid when appended.
      return std::string("distort ") + (effect ? effect : std::to_string(entry.effect).c_str());
    }
    default: return "kind " + std::to_string(entry.kind);
  }
}

std::string EntryPlace(int number, const std::string& sourceFile, const SourceIndex& index) {
  if (number >= 0 && number < static_cast<int>(index.timelineLines.size()) && !sourceFile.empty())
    return sourceFile + ":" + std::to_string(index.timelineLines[number]);
  return "entry " + std::to_string(number + 1);
}

int EntryByReference(int reference, const SourceIndex& index, int entryCount) {
  const std::vector<int>& lines = index.timelineLines;
  // Lines that do not match the entries one to one are not used; the reference is then a 1-based
  // number: of 3 entries, 3 gives 2, while 0 and 4 give -1.
  if (lines.empty() || static_cast<int>(lines.size()) != entryCount)
    return reference >= 1 && reference <= entryCount ? reference - 1 : -1;
  // An entry's map starts at its line and runs up to the next entry's.
  int found = -1;
  for (int i = 0; i < entryCount; ++i)
    if (lines[i] <= reference) found = i;
  if (found == entryCount - 1 && reference > lines[found] + 8) return -1;
  return found;
}

}  // namespace vantoris::preview
