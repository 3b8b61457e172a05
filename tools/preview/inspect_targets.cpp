/*
 * Builds the list of things that can be inspected and finds them again by name. InspectTargets
 * names textures, pages and meshes; FindInspectTarget turns a written name into an index in that
 * list, and the Target functions turn an entry back into its record. An entry holds ids rather
 * than pointers, so it can be looked up in whatever production is passed.
 */
#include "preview/inspect_targets.h"

namespace vantoris::preview {

namespace {

std::string NameOr(const std::string& name, int id) { return name.empty() ? std::to_string(id) : name; }

// Lists are kept head-first by the loader; targets go in blob (source) order.
template <class Record>
std::vector<const Record*> InBlobOrder(const Record* head) {
  // Each record goes in at the front, so a list linked 3, 2, 1 comes out as 1, 2, 3.
  std::vector<const Record*> records;
  for (const Record* r = head; r; r = r->next) records.insert(records.begin(), r);
  return records;
}

}  // namespace

std::vector<InspectTarget> InspectTargets(const Production& production, const SourceIndex& index) {
  std::vector<InspectTarget> targets;
  for (const Texture* t : InBlobOrder(production.textures))
    targets.push_back({InspectTarget::kTexture, "texture:" + NameOr(NameOfId(index.textures, t->id), t->id), t->id, 0});
  for (const TexturePage* p : InBlobOrder(production.texturePages))
    targets.push_back({InspectTarget::kPage, "page:" + NameOr(NameOfId(index.pages, p->id), p->id), p->id, 0});
  for (const Scene* scene : InBlobOrder(production.scenes)) {
    // Stays null when the index does not have the scene; ids then stand in for the names, as in
    // "object:0/5".
    const SourceSceneIndex* names = nullptr;
    for (const SourceSceneIndex& s : index.scenes)
      if (s.scene.id == scene->id) names = &s;
    const std::string sceneName = NameOr(names ? names->scene.name : "", scene->id);
    for (int i = 0; i < scene->objectCount; ++i) {
      const SceneObject& object = scene->objects[i];
      if (object.faceCount <= 0) continue;
      const std::string name = NameOr(names ? NameOfId(names->objects, object.id) : "", object.id);
      targets.push_back({InspectTarget::kObject, "object:" + sceneName + "/" + name, object.id, scene->id});
    }
  }
  return targets;
}

int FindInspectTarget(const std::vector<InspectTarget>& targets, const std::string& wanted, std::string* why) {
  for (size_t i = 0; i < targets.size(); ++i)
    if (targets[i].name == wanted) return static_cast<int>(i);
  // "object:NAME": the first scene's object of that name.
  if (wanted.rfind("object:", 0) == 0 && wanted.find('/') == std::string::npos) {
    // The slash in the suffix makes the whole object name count: "object:core" looks for "/core"
    // and finds "object:void/core" but not "object:void/hardcore".
    const std::string suffix = "/" + wanted.substr(7);
    for (size_t i = 0; i < targets.size(); ++i) {
      const std::string& name = targets[i].name;
      if (targets[i].kind == InspectTarget::kObject && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return static_cast<int>(i);
    }
  }
  if (why) {
    // The prefix alone decides the reason: an unmatched "texture:moss" is told as absent, a bare
    // "moss" as not being one of the forms.
    const bool known = wanted.rfind("texture:", 0) == 0 || wanted.rfind("page:", 0) == 0 || wanted.rfind("object:", 0) == 0;
    *why = known ? "the production has no " + wanted : "'" + wanted + "' is not texture:NAME, page:NAME or object:NAME";
  }
  return -1;
}

const Texture* TargetTexture(const Production& production, const InspectTarget& target) {
  return target.kind == InspectTarget::kTexture ? FindTexture(production, target.id) : nullptr;
}

const TexturePage* TargetPage(const Production& production, const InspectTarget& target) {
  return target.kind == InspectTarget::kPage ? FindTexturePage(production, target.id) : nullptr;
}

const SceneObject* TargetObject(const Production& production, const InspectTarget& target) {
  if (target.kind != InspectTarget::kObject) return nullptr;
  // The scene comes first, because the object's id is looked for among that scene's objects only.
  Scene* scene = FindScene(production, target.sceneId);
  return scene ? FindObject(scene->objects, scene->objectCount, target.id) : nullptr;
}

}  // namespace vantoris::preview
