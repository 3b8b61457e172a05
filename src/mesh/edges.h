// Edge table and one-ring ordering used by subdivision and smoothing.
#pragma once

#include "model/scene.h"

namespace vantoris {

void BuildEdges(SceneObject& object);
int FindEdge(const SceneObject& object, int a, int b);  // -1 when a and b share no edge
int OtherEnd(const SceneObject& object, int vertex, int edge);

}  // namespace vantoris
