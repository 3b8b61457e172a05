// GenerateMesh fills the empty mesh of a freshly read object from its type code (typeFlags bits
// 0..7) and params; the sweep (10) and the merge (15, members in idList) find their sources among
// the first objectCount records of sceneObjects, the object itself included. Ends with
// ComputeNormals. Types without a generator leave the mesh empty.
#pragma once

#include "model/scene.h"

namespace vantoris {

void GenerateMesh(SceneObject& object, SceneObject* sceneObjects, int objectCount);

}  // namespace vantoris
