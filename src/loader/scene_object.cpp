#include "loader/scene.h"

namespace vantoris {

void SetObjectMatrix(SceneObject& object, const Matrix4& matrix) {
  const Matrix4 copy = matrix;  // the argument may be the object's own localMatrix
  object.localMatrix = copy;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) object.drawMatrix[4 * column + row] = copy(row, column);
  }
}

}  // namespace vantoris
