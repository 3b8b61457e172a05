// Sphere, cylinder, cone and grid: about one unit across, centred on the origin. Zero counts are
// allowed and give fewer (or no) faces; every divisor that could be zero is guarded so that no
// position or coordinate becomes NaN.
#include <cmath>

#include "mesh/generator_steps.h"
#include "mesh/mesh_build.h"

namespace vantoris {
namespace {

constexpr int kFlat = 1;
constexpr int kSmooth = 2;

float SinDegrees(double degrees) { return static_cast<float>(std::sin(degrees * kDegreesToRadians)); }
float CosDegrees(double degrees) { return static_cast<float>(std::cos(degrees * kDegreesToRadians)); }

// i / n, or 0 when n is 0 (the only index such a loop reaches).
float Fraction(int i, int n) { return n == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(n); }

// A face with its own corner coordinates (u, v per corner).
void AddFace(SceneObject& object, int a, int b, int c, int shading, float u0, float v0, float u1, float v1, float u2,
             float v2) {
  AddFace(object, a, b, c, shading);
  SetLastFaceUV(object, {u0, v0}, {u1, v1}, {u2, v2});
}

}  // namespace

// R latitude levels counting both poles (R - 2 rings of S vertices), radius 0.5. With fewer than
// three levels there is no ring for the caps to reach, so only the poles are made.
void GenerateSphere(SceneObject& object, int rings, int segments) {
  const int R = rings, S = segments;
  AddVertex(object, 0.0f, -0.5f, 0.0f);
  AddVertex(object, 0.0f, 0.5f, 0.0f);
  if (R < 3 || S < 1) return;
  for (int k = 1; k <= R - 2; ++k) {
    const double latitude = (static_cast<double>(k) / (R - 1) - 0.5) * 180.0;
    const float cosLat = CosDegrees(latitude), sinLat = SinDegrees(latitude);
    for (int i = 0; i < S; ++i) {
      const double longitude = static_cast<double>(i) / S * 360.0;
      AddVertex(object, 0.5f * CosDegrees(longitude) * cosLat, 0.5f * sinLat, 0.5f * SinDegrees(longitude) * cosLat);
      SetLastVertexUV(object, static_cast<float>(k) / R, static_cast<float>(i) / S);
    }
  }
  const int Q = R - 2;
  const int T = 2 + (R - 3) * S;
  const float q = 1.0f / Q;
  const float s = static_cast<float>(S);
  for (int i = 0; i < S; ++i) {
    const int a = i, b = (i + 1) % S;
    AddFace(object, 0, 2 + b, 2 + a, kSmooth, 0.0f, (i + 0.5f) / s, q, (i + 1) / s, q, i / s);
    AddFace(object, 1, T + a, T + b, kSmooth, 1.0f, (i + 0.5f) / s, 1.0f - q, i / s, 1.0f - q, (i + 1) / s);
  }
  for (int j = 1; j <= R - 3; ++j) {
    const int B = 2 + (j - 1) * S;
    const float t0 = static_cast<float>(j) / Q, t1 = static_cast<float>(j + 1) / Q;
    for (int i = 0; i < S; ++i) {
      const int a = i, b = (i + 1) % S;
      const float s0 = i / s, s1 = (i + 1) / s;
      AddFace(object, B + a, B + b, B + S + b, kSmooth, t0, s0, t0, s1, t1, s1);
      AddFace(object, B + a, B + S + b, B + S + a, kSmooth, t0, s0, t1, s1, t1, s0);
    }
  }
}

// N segments around, M divisions along the height (y from -0.5 to 0.5), radius 0.5; the seam
// vertex is not duplicated. M = 0 leaves a single ring at the bottom and no sides.
void GenerateCylinder(SceneObject& object, int segments, int divisions, bool caps) {
  const int N = segments, M = divisions;
  for (int j = 0; j <= M; ++j) {
    const float t = Fraction(j, M);
    for (int i = 0; i < N; ++i) {
      const float s = Fraction(i, N);
      AddVertex(object, 0.5f * SinDegrees(360.0 * s), t - 0.5f, 0.5f * CosDegrees(360.0 * s));
      SetLastVertexUV(object, s, t);
    }
  }
  for (int k = 0; k < N; ++k) {
    const int a = k, b = (k + 1) % N;
    const float s0 = Fraction(k, N), s1 = Fraction(k + 1, N);
    for (int j = 0; j < M; ++j) {
      const float t0 = Fraction(j, M), t1 = Fraction(j + 1, M);
      AddFace(object, b + j * N, a + j * N, b + (j + 1) * N, kSmooth, s1, t0, s0, t0, s1, t1);
      AddFace(object, b + (j + 1) * N, a + j * N, a + (j + 1) * N, kSmooth, s1, t1, s0, t0, s0, t1);
    }
  }
  if (!caps) return;
  const int bottom = (M + 1) * N, top = bottom + 1;
  AddVertex(object, 0.0f, -0.5f, 0.0f);
  SetLastVertexUV(object, 0.5f, 0.5f);
  AddVertex(object, 0.0f, 0.5f, 0.0f);
  SetLastVertexUV(object, 0.5f, 0.5f);
  // Cap coordinates project the corner straight down onto the texture.
  auto capUV = [&](int vertex) {
    const Vec3 p = object.vertices[vertex].position;
    return MeshUV{p.x + 0.5f, p.z + 0.5f};
  };
  for (int i = 0; i < N; ++i) {
    const int q = (i + 1) % N;
    AddFace(object, bottom, i, q, kFlat);
    SetLastFaceUV(object, capUV(bottom), capUV(i), capUV(q));
    AddFace(object, M * N + i, top, M * N + q, kFlat);
    SetLastFaceUV(object, capUV(M * N + i), capUV(top), capUV(M * N + q));
  }
}

// Apex at (0, -0.5, 0), an N-gon of radius 0.5 at y = 0.5.
void GenerateCone(SceneObject& object, int segments, bool closed) {
  const int N = segments;
  AddVertex(object, 0.0f, -0.5f, 0.0f);
  SetLastVertexUV(object, 0.5f, 0.5f);
  for (int i = 0; i < N; ++i) {
    const double angle = static_cast<double>(i) / N * 360.0;
    const float s = SinDegrees(angle), c = CosDegrees(angle);
    AddVertex(object, 0.5f * s, 0.5f, 0.5f * c);
    SetLastVertexUV(object, (s + 1) / 2, (c + 1) / 2);
  }
  for (int i = 0; i < N; ++i) AddFace(object, 0, i % N + 1, (i + 1) % N + 1, kSmooth);
  if (!closed) return;
  if (N == 3) {
    AddFace(object, 2, 1, 3, kFlat);
    return;
  }
  const int centre = object.vertexCount;
  AddVertex(object, 0.0f, 0.5f, 0.0f);
  for (int i = 0; i < N; ++i) AddFace(object, i % N + 1, centre, (i + 1) % N + 1, kFlat);
}

// C x R cells of a unit square in the plane y = 0; faces face -y.
void GenerateGrid(SceneObject& object, int columns, int rows) {
  const int C = columns, R = rows;
  for (int j = 0; j <= R; ++j) {
    const float t = Fraction(j, R);
    for (int i = 0; i <= C; ++i) {
      const float s = Fraction(i, C);
      AddVertex(object, s - 0.5f, 0.0f, t - 0.5f);
      SetLastVertexUV(object, s, -t);
    }
  }
  for (int i = 0; i < C; ++i) {
    for (int j = 0; j < R; ++j) {
      const int e = (j + 1) * (C + 1) + i + 1;
      AddFace(object, e - C - 1, e - C - 2, e, kSmooth);
      AddFace(object, e, e - C - 2, e - 1, kSmooth);
    }
  }
}

}  // namespace vantoris
