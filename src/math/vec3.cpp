/*
 * Scalar and vector arithmetic, in which normalising multiplies by the reciprocal of the length.
 */
#include "math/vec3.h"

#include <cmath>

namespace vantoris {

float Lerp(float a, float b, float t) { return (b - a) * t + a; }
float Square(float x) { return x * x; }

double Vec3Length(Vec3 v) {
  return std::sqrt(static_cast<double>(v.x * v.x + v.y * v.y + v.z * v.z));
}

Vec3 NormalizeVec3(Vec3 v) {
  double length = Vec3Length(v);
  // Also catches tiny nonzero vectors whose float squares underflow to 0, so 1 / 0 never arises.
  if (length == 0.0) return Vec3{0, 0, 0};
  return ScaleVec3(v, static_cast<float>(1.0 / length));
}

Vec3 CrossVec3(const Vec3& a, const Vec3& b) {
  return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace vantoris
