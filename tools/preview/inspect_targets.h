// What the inspector can show, by the names the source gives them: every texture
// ("texture:stone"), every texture page ("page:stonePage") and every object with a mesh
// ("object:core", or "object:void/core" to say which scene's). Without a source (a blob) they are
// named by their ids ("texture:3", "object:0/5"). The list is in source order, textures first,
// then pages, then objects scene by scene, which is the order the stepping keys go through.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "authoring/source_index.h"
#include "model/production.h"

namespace vantoris::preview {

struct InspectTarget {
  enum Kind { kTexture, kPage, kObject };
  Kind kind = kTexture;
  std::string name;  // "texture:stone", "object:void/core"
  int id = 0;        // the texture's, page's or object's id
  int sceneId = 0;   // objects: their scene's
};

// Every target of a production, in stepping order.
std::vector<InspectTarget> InspectTargets(const Production& production, const SourceIndex& index);

// The target `wanted` names, as written ("texture:NAME", "page:NAME", "object:NAME", "object:SCENE/NAME");
// -1 with the reason when none.
int FindInspectTarget(const std::vector<InspectTarget>& targets, const std::string& wanted, std::string* why);

// The records a target shows; null when the production has none such (any more).
const Texture* TargetTexture(const Production& production, const InspectTarget& target);
const TexturePage* TargetPage(const Production& production, const InspectTarget& target);
const SceneObject* TargetObject(const Production& production, const InspectTarget& target);

}  // namespace vantoris::preview
