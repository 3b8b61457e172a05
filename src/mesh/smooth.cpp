/*
 * Relaxes a mesh by pulling each vertex towards its edge neighbours. The edge table is built first
 * because the neighbours are found through it; normals are recomputed once the positions have
 * moved.
 */
#include "mesh/smooth.h"

#include <cstdlib>

#include "mesh/array_growth.h"
#include "mesh/edges.h"
#include "mesh/mesh_build.h"

namespace vantoris {

void SmoothVertices(SceneObject& object) {
  BuildEdges(object);
  // Every new position is computed from the old ones before any is written.
  int32_t movedCapacity = 0;
  Vec3* moved = ReserveAtLeast<Vec3>(nullptr, 0, movedCapacity, object.vertexCount);
  for (int i = 0; i < object.vertexCount; ++i) {
    const MeshVertex& vertex = object.vertices[i];
    Vec3 sum = ScaleVec3(vertex.position, 2.0f);
    float weight = 2.0f;
    for (int k = 0; k < vertex.edgeIdCount; ++k) {
      sum = AddVec3(sum, object.vertices[OtherEnd(object, i, vertex.edgeIds[k])].position);
      weight += 1.0f;
    }
    // With four neighbours the weight is 6, so the old position counts for a third; a vertex
    // without edges gives 2P / 2 and stays put.
    moved[i] = ScaleVec3(sum, 1.0f / weight);
  }
  for (int i = 0; i < object.vertexCount; ++i) {
    object.vertices[i].position = object.vertices[i].sourcePosition = moved[i];
  }
  std::free(moved);
  for (int f = 0; f < object.faceCount; ++f) object.faces[f].shading = 2;
  ComputeNormals(object);
  SetObjectMatrix(object, object.localMatrix);
}

}  // namespace vantoris
