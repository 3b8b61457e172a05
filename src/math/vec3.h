// Three-component float vector and the scalar helpers shared by the loader, the meshes and the renderer.
// The componentwise operations are inline: out of line, every call packs and unpacks the three
// floats through vector registers, which costs more than the arithmetic. CrossVec3 stays out of
// line and takes its operands by reference for the same reason.
#pragma once

namespace vantoris {

struct Vec3 {
  float x, y, z;
};

float Lerp(float a, float b, float t);  // (b - a) * t + a, t not clamped
float Square(float x);

inline Vec3 MakeVec3(float x, float y, float z) { return Vec3{x, y, z}; }
inline Vec3 ScaleVec3(Vec3 v, float s) { return Vec3{v.x * s, v.y * s, v.z * s}; }
double Vec3Length(Vec3 v);
Vec3 NormalizeVec3(Vec3 v);  // (0, 0, 0) stays (0, 0, 0)
inline Vec3 AddVec3(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 SubVec3(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 CrossVec3(const Vec3& a, const Vec3& b);
inline float DotVec3(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace vantoris
