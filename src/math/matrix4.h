// 4 x 4 float matrices: row-major storage (element (r, c) at index 4r + c), column vectors, the
// translation in the last column. OpenGL reads column-major memory, so matrices go to it transposed.
// Every operation that names a destination allows it to be the same object as a source.
#pragma once

#include "math/vec3.h"

namespace vantoris {

struct Matrix4 {
  float m[16];
  float& operator()(int row, int column) { return m[4 * row + column]; }
  float operator()(int row, int column) const { return m[4 * row + column]; }
};

void SetIdentity(Matrix4& m);
void ScaleMatrix(const Matrix4& src, float s, Matrix4& dst);
void AddMatrix(const Matrix4& a, const Matrix4& b, Matrix4& dst);
void MultiplyMatrix(const Matrix4& p, const Matrix4& q, Matrix4& dst);  // dst = P * Q
void MakeTranslation(float tx, float ty, float tz, Matrix4& dst);
void MakeScaling(float sx, float sy, float sz, Matrix4& dst);
void MakeRotation(Vec3 axis, float angle, Matrix4& dst);  // right-handed, radians
Vec3 TransformPoint(const Matrix4& m, Vec3 p);
Vec3 TransformDirection(const Matrix4& m, Vec3 v);
float Cofactor(const Matrix4& m, int row, int column);
float Determinant(const Matrix4& m);
void TransposeMatrix(Matrix4& m);
// With a determinant of exactly 0 only the first three rows of dst are cleared.
void InvertMatrix(const Matrix4& m, Matrix4& dst);

}  // namespace vantoris
