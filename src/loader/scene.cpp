/*
 * Stores an object's row-major placement together with its transpose, the column-major copy for
 * drawing.
 */
#include "loader/scene.h"

namespace vantoris {

void SetObjectMatrix(SceneObject& object, const Matrix4& matrix) {
  object.localMatrix = matrix;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) object.drawMatrix[4 * c + r] = matrix.m[4 * r + c];
}

}  // namespace vantoris
