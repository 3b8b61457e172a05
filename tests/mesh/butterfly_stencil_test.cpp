// Butterfly edge points at irregular vertices, against values worked by hand from the stencil rows:
//   valence 2:  1/2 v + 1/2 N0
//   valence 3:  3/4 v + 5/12 N0 - 1/12 N1 - 1/12 N2
//   valence 4:  3/4 v + 3/8 N0 - 1/8 N2
//   other:      3/4 v + sum w_k N_k, w_k = (cos(2 pi k/n) + 1/2 cos(4 pi k/n) + 1/4) / n
// and an edge between two irregular ends takes half of each end's stencil. Every mesh here is
// chosen so the expected point does not depend on the direction of the one-ring, only on weights.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "mesh/edges.h"
#include "mesh/mesh_build.h"
#include "mesh/subdivide.h"
#include "mesh_fixture.h"

namespace vantoris {
namespace {

struct StencilCase {
  const char* name;
  std::vector<Vec3> vertices;
  std::vector<std::array<int, 3>> faces;
  int a, b;       // the edge whose point is checked
  Vec3 expected;  // worked by hand (see each case)
};

std::vector<StencilCase> Cases() {
  const double pi = 3.14159265358979;
  std::vector<Vec3> fan{{0, 0, 0}};
  std::vector<std::array<int, 3>> fanFaces;
  // A closed fan of seven around a centre of valence 7; the rim vertices are border vertices of
  // valence 3. Heights 0.2 + 0.2 cos(2 theta) make the cos(4 pi k / n) and constant weights show.
  for (int k = 0; k < 7; ++k) {
    const double theta = 2 * pi * k / 7;
    fan.push_back(MakeVec3(static_cast<float>(std::cos(theta)), static_cast<float>(0.2 + 0.2 * std::cos(2 * theta)),
                           static_cast<float>(std::sin(theta))));
    fanFaces.push_back({0, 1 + k, 1 + (k + 1) % 7});
  }
  // Half a fan on an open border: the centre has valence 4 with neighbours at 0, 60, 120 and 180
  // degrees; r1 has valence 2, r2 and r3 valence 3.
  const float s60 = 0.8660254f;
  std::vector<Vec3> half{{0, 0, 0}, {1, 0, 0}, {0.5f, 0, s60}, {-0.5f, 0, s60}, {-1, 0, 0}};
  std::vector<std::array<int, 3>> halfFaces{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};

  return {
      // Both ends valence 3: 1/2 (7/12 (a + b)) - 1/12 (c + d) summed over the two halves.
      {"tetrahedron, valence 3 at both ends",
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}},
       0, 1, {0.5833333f, -0.0833333f, -0.0833333f}},
      // +x to +y, each with valence 4 and its opposite neighbour (-y, -x) two steps round the ring:
      // H(+x) = (0.75, 0.375 + 0.125, 0), H(+y) = (0.375 + 0.125, 0.75, 0), averaged.
      {"octahedron, valence 4 at both ends",
       {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
       {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}},
       0, 2, {0.625f, 0.625f, 0}},
      // H(centre) = sum w_k N_k = (0.5, 0.1, 0); H(rim 0) = 3/4 r0 + 5/12 c - 1/12 (r1 + r6).
      {"fan, valence 7 against a border vertex of valence 3", fan, fanFaces, 0, 1, {0.5730425f, 0.1870420f, 0}},
      // H(c) = 3/8 r2 - 1/8 r4 = (0.3125, 0, 0.3247595); H(r2) = 3/4 r2 - 1/12 (r1 + r3).
      {"border vertex of valence 4 against one of valence 3", half, halfFaces, 0, 2, {0.3229167f, 0, 0.4510549f}},
      // H(c) = 3/8 r1 - 1/8 r3 = (0.4375, 0, -0.1082532); H(r1) = (r1 + c) / 2 at valence 2.
      {"border vertex of valence 4 against one of valence 2", half, halfFaces, 0, 1, {0.46875f, 0, -0.0541266f}},
  };
}

TEST(ButterflyStencil, EdgePointsAtIrregularVerticesMatchHandWorkedValues) {
  for (const StencilCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    SceneObject object = test::MakeObject(0, 1);
    for (const Vec3& p : c.vertices) AddVertex(object, p.x, p.y, p.z);
    for (const auto& f : c.faces) AddFace(object, f[0], f[1], f[2], 1);
    ComputeNormals(object);
    BuildEdges(object);
    const int edge = FindEdge(object, c.a, c.b);
    ASSERT_GE(edge, 0);
    const Vec3 p = EdgePoint(object, edge);
    EXPECT_NEAR(p.x, c.expected.x, 2e-6);
    EXPECT_NEAR(p.y, c.expected.y, 2e-6);
    EXPECT_NEAR(p.z, c.expected.z, 2e-6);
    FreeMesh(object);
  }
}

}  // namespace
}  // namespace vantoris
