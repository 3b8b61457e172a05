#include "math/matrix4.h"

#include <cmath>

namespace vantoris {

void SetIdentity(Matrix4& m) {
  for (int k = 0; k < 16; ++k) m.m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

void ScaleMatrix(const Matrix4& src, float s, Matrix4& dst) {
  for (int k = 0; k < 16; ++k) dst.m[k] = s * src.m[k];
}

void AddMatrix(const Matrix4& a, const Matrix4& b, Matrix4& dst) {
  for (int k = 0; k < 16; ++k) dst.m[k] = a.m[k] + b.m[k];
}

void MultiplyMatrix(const Matrix4& p, const Matrix4& q, Matrix4& dst) {
  Matrix4 product;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += p(i, k) * q(k, j);
      product(i, j) = sum;
    }
  }
  dst = product;
}

void MakeTranslation(float tx, float ty, float tz, Matrix4& dst) {
  SetIdentity(dst);
  dst(0, 3) = tx;
  dst(1, 3) = ty;
  dst(2, 3) = tz;
}

void MakeScaling(float sx, float sy, float sz, Matrix4& dst) {
  SetIdentity(dst);
  dst(0, 0) = sx;
  dst(1, 1) = sy;
  dst(2, 2) = sz;
}

// c I + (1 - c) n n^T + s [n]x for the unit axis n, element by element and summed in that order;
// the last row and column take part with zeros (so a NaN angle spreads as it would through whole
// matrices) and the corner is 1.
void MakeRotation(Vec3 axis, float angle, Matrix4& dst) {
  const Vec3 n = NormalizeVec3(axis);
  const float c = static_cast<float>(std::cos(angle));
  const float s = static_cast<float>(std::sin(angle));
  const float nv[3] = {n.x, n.y, n.z};
  const float cross[16] = {0, -n.z, n.y, 0, n.z, 0, -n.x, 0, -n.y, n.x, 0, 0, 0, 0, 0, 0};
  for (int k = 0; k < 16; ++k) {
    const int i = k / 4, j = k % 4;
    const float outer = (i < 3 && j < 3) ? nv[i] * nv[j] : 0.0f;
    dst.m[k] = (c * (k % 5 == 0 ? 1.0f : 0.0f) + (1.0f - c) * outer) + s * cross[k];
  }
  dst(3, 3) = 1.0f;
}

Vec3 TransformPoint(const Matrix4& m, Vec3 p) {
  return Vec3{m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
              m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
              m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

Vec3 TransformDirection(const Matrix4& m, Vec3 v) {
  return Vec3{m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z,
              m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
              m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

// Sarrus' rule on the minor of the rows and columns that follow (row, column) cyclically; the cyclic
// orders are even permutations, so only the checkerboard sign remains.
float Cofactor(const Matrix4& m, int row, int column) {
  int r[3], c[3];
  for (int j = 0; j < 3; ++j) {
    r[j] = (row + 1 + j) % 4;
    c[j] = (column + 1 + j) % 4;
  }
  float plus = 0.0f, minus = 0.0f;
  for (int i = 0; i < 3; ++i) {
    float up = 1.0f, down = 1.0f;
    for (int j = 0; j < 3; ++j) {
      up *= m(r[j], c[(i + j) % 3]);
      down *= m(r[j], c[(i + 6 - j) % 3]);
    }
    plus += up;
    minus += down;
  }
  float result = plus - minus;
  return ((row + column) % 2 != 0) ? -result : result;
}

float Determinant(const Matrix4& m) {
  float d = 0.0f;
  for (int c = 0; c < 4; ++c) d += m(0, c) * Cofactor(m, 0, c);
  return d;
}

void TransposeMatrix(Matrix4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      float t = m(i, j);
      m(i, j) = m(j, i);
      m(j, i) = t;
    }
}

void InvertMatrix(const Matrix4& m, Matrix4& dst) {
  float d = Determinant(m);
  if (d == 0.0f) {
    for (int k = 0; k < 12; ++k) dst.m[k] = 0.0f;
    return;
  }
  Matrix4 adjugate;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) adjugate(i, j) = Cofactor(m, i, j);
  TransposeMatrix(adjugate);
  ScaleMatrix(adjugate, 1.0f / d, dst);
}

}  // namespace vantoris
