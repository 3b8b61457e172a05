// Three-component float vector and the scalar helpers shared by the loader, the meshes and the renderer.
#pragma once

namespace vantoris {

struct Vec3 {
  float x, y, z;
};

float Lerp(float a, float b, float t);  // (b - a) * t + a, t not clamped
float Square(float x);

Vec3 MakeVec3(float x, float y, float z);
Vec3 ScaleVec3(Vec3 v, float s);
double Vec3Length(Vec3 v);
Vec3 NormalizeVec3(Vec3 v);  // (0, 0, 0) stays (0, 0, 0)
Vec3 AddVec3(Vec3 a, Vec3 b);
Vec3 SubVec3(Vec3 a, Vec3 b);
Vec3 CrossVec3(Vec3 a, Vec3 b);
float DotVec3(Vec3 a, Vec3 b);

}  // namespace vantoris
