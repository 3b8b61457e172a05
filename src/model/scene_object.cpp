/*
 * Keeps an object's two matrix copies in step and empties its mesh arrays.
 */
#include "model/scene.h"

#include <cstdlib>

namespace vantoris {

void SetObjectMatrix(SceneObject& object, const Matrix4& matrix) {
  const Matrix4 copy = matrix;  // the argument may be the object's own localMatrix
  object.localMatrix = copy;
  for (int row = 0; row < 4; ++row) {
    // Row 0, column 3 lands in drawMatrix[12].
    for (int column = 0; column < 4; ++column) object.drawMatrix[4 * column + row] = copy(row, column);
  }
}

void FreeMesh(SceneObject& object) {
  // Each vertex owns its edgeIds block, reachable only until the vertex array is freed.
  for (int i = 0; i < object.vertexCount; ++i) std::free(object.vertices[i].edgeIds);
  std::free(object.vertices);
  std::free(object.faces);
  std::free(object.edges);
  std::free(object.edgeHash);
  // With null pointers and zero counts, a second call frees nothing.
  object.vertices = nullptr;
  object.faces = nullptr;
  object.edges = nullptr;
  object.edgeHash = nullptr;
  object.vertexCount = object.vertexCapacity = 0;
  object.faceCount = object.faceCapacity = 0;
  object.edgeCount = object.edgeCapacity = 0;
  object.edgeHashCapacity = 0;
}

}  // namespace vantoris
