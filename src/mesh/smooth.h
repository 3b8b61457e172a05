// One smoothing pass (type 103): every vertex moves to (2 P + sum of neighbours) / (2 + valence).
#pragma once

#include "model/scene.h"

namespace vantoris {

void SmoothVertices(SceneObject& object);

}  // namespace vantoris
