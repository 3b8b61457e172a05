// One subdivision pass: modified butterfly (type 100) or linear (type 101); each triangle becomes four.
#pragma once

#include "model/scene.h"

namespace vantoris {

void Subdivide(SceneObject& object, bool linear);
Vec3 EdgePoint(const SceneObject& object, int edge);

}  // namespace vantoris
