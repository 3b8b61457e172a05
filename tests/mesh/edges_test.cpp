#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "mesh/edges.h"
#include "mesh_fixture.h"

namespace vantoris {
namespace {

using test::MakeObject;
using test::MeshScene;

std::map<int, int> ValenceHistogram(const SceneObject& object) {
  std::map<int, int> histogram;
  for (int i = 0; i < object.vertexCount; ++i) ++histogram[object.vertices[i].edgeIdCount];
  return histogram;
}

TEST(EdgeTable, ClosedSphereFollowsEuler) {
  MeshScene scene;
  SceneObject& sphere = scene.Add(MakeObject(3, 1, {12, 12}));
  BuildEdges(sphere);
  EXPECT_EQ(sphere.edgeCount, 360);
  EXPECT_EQ(sphere.vertices[0].edgeIdCount, 12);
  EXPECT_EQ(sphere.vertices[1].edgeIdCount, 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(sphere.vertices[2 + i].edgeIdCount, 5) << "first ring";
    EXPECT_EQ(sphere.vertices[2 + 9 * 12 + i].edgeIdCount, 5) << "last ring";
  }
  EXPECT_EQ(ValenceHistogram(sphere), (std::map<int, int>{{5, 24}, {6, 96}, {12, 2}}));
}

TEST(EdgeTable, OpenGridHasBorderValences) {
  MeshScene scene;
  SceneObject& grid = scene.Add(MakeObject(12, 1, {4, 3}));
  BuildEdges(grid);
  EXPECT_EQ(grid.edgeCount, 43);
  // The corners on the cells' split diagonal have one edge more than the other two.
  EXPECT_EQ(ValenceHistogram(grid), (std::map<int, int>{{2, 2}, {3, 2}, {4, 10}, {6, 6}}));
}

// Every face's edges join the right corners, and every edge of a closed solid is shared by exactly
// two faces through one table entry.
TEST(EdgeTable, SharedEdgesAreStoredOnce) {
  MeshScene scene;
  SceneObject& ico = scene.Add(MakeObject(8, 1));
  BuildEdges(ico);
  ASSERT_EQ(ico.edgeCount, 30);
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  std::vector<int> uses(30, 0);
  std::set<std::pair<int, int>> distinct;
  for (int f = 0; f < ico.faceCount; ++f) {
    const MeshFace& face = ico.faces[f];
    for (int k = 0; k < 3; ++k) {
      const MeshEdge& edge = ico.edges[face.edgeIds[k]];
      const int a = face.vertexIndex[pairs[k][0]], b = face.vertexIndex[pairs[k][1]];
      EXPECT_TRUE((edge.vertexIndex[0] == a && edge.vertexIndex[1] == b) ||
                  (edge.vertexIndex[0] == b && edge.vertexIndex[1] == a));
      ++uses[static_cast<size_t>(face.edgeIds[k])];
    }
  }
  for (int e = 0; e < 30; ++e) {
    EXPECT_EQ(uses[static_cast<size_t>(e)], 2) << "edge " << e;
    distinct.insert(std::minmax(ico.edges[e].vertexIndex[0], ico.edges[e].vertexIndex[1]));
  }
  EXPECT_EQ(distinct.size(), 30u);
  // Face 0 (0, 2, 1) makes edges 0..2 in corner-pair order; face 1 (0, 3, 2) meets (0, 2) again.
  EXPECT_EQ(ico.edges[0].vertexIndex[0], 0);
  EXPECT_EQ(ico.edges[0].vertexIndex[1], 2);
  EXPECT_EQ(ico.edges[2].vertexIndex[0], 2);
  EXPECT_EQ(ico.edges[2].vertexIndex[1], 1);
  EXPECT_EQ(ico.faces[1].edgeIds[1], 0);
  EXPECT_EQ(ico.faces[1].edgeIds[0], 3);
}

TEST(EdgeTable, FindEdgeAndOtherEnd) {
  MeshScene scene;
  SceneObject& ico = scene.Add(MakeObject(8, 1));
  EXPECT_EQ(FindEdge(ico, 0, 2), -1);  // no table yet
  BuildEdges(ico);
  EXPECT_EQ(FindEdge(ico, 0, 2), 0);
  EXPECT_EQ(FindEdge(ico, 2, 0), 0);
  EXPECT_EQ(FindEdge(ico, 1, 2), 2);
  EXPECT_EQ(FindEdge(ico, 0, 11), -1);
  EXPECT_EQ(FindEdge(ico, 3, 3), -1);
  EXPECT_EQ(OtherEnd(ico, 0, 0), 2);
  EXPECT_EQ(OtherEnd(ico, 2, 0), 0);
  for (int e = 0; e < ico.edgeCount; ++e) EXPECT_EQ(FindEdge(ico, ico.edges[e].vertexIndex[1], ico.edges[e].vertexIndex[0]), e);
}

// Separate triangles share no edge, so the table holds twice the edges of a closed mesh of as
// many faces; every edge must still be found, and a rebuild after more faces must too.
TEST(EdgeTable, UnsharedEdgesAreAllFound) {
  SceneObject soup = MakeObject(0, 1);
  auto addTriangles = [&](int count) {
    for (int t = 0; t < count; ++t) {
      const int base = soup.vertexCount;
      const float x = static_cast<float>(base);
      AddVertex(soup, x, 0, 0);
      AddVertex(soup, x + 1, 0, 0);
      AddVertex(soup, x, 1, 0);
      AddFace(soup, base, base + 1, base + 2, 1);
    }
  };
  for (int count : {40, 400}) {
    addTriangles(count);
    BuildEdges(soup);
    ASSERT_EQ(soup.edgeCount, 3 * soup.faceCount);
    for (int e = 0; e < soup.edgeCount; ++e) {
      EXPECT_EQ(FindEdge(soup, soup.edges[e].vertexIndex[0], soup.edges[e].vertexIndex[1]), e);
      EXPECT_EQ(FindEdge(soup, soup.edges[e].vertexIndex[1], soup.edges[e].vertexIndex[0]), e);
    }
    EXPECT_EQ(FindEdge(soup, 0, 3), -1);
  }
  FreeMesh(soup);
}

TEST(EdgeTable, RebuildingGivesIdenticalTables) {
  MeshScene scene;
  SceneObject& cylinder = scene.Add(MakeObject(6, 1, {12, 5, 1}));
  BuildEdges(cylinder);
  const std::vector<MeshEdge> edges(cylinder.edges, cylinder.edges + cylinder.edgeCount);
  std::vector<std::vector<int>> rings;
  for (int i = 0; i < cylinder.vertexCount; ++i) {
    rings.emplace_back(cylinder.vertices[i].edgeIds, cylinder.vertices[i].edgeIds + cylinder.vertices[i].edgeIdCount);
  }
  BuildEdges(cylinder);
  ASSERT_EQ(cylinder.edgeCount, static_cast<int>(edges.size()));
  for (size_t e = 0; e < edges.size(); ++e) {
    EXPECT_EQ(cylinder.edges[e].vertexIndex[0], edges[e].vertexIndex[0]);
    EXPECT_EQ(cylinder.edges[e].vertexIndex[1], edges[e].vertexIndex[1]);
  }
  for (int i = 0; i < cylinder.vertexCount; ++i) {
    const MeshVertex& v = cylinder.vertices[i];
    EXPECT_EQ(std::vector<int>(v.edgeIds, v.edgeIds + v.edgeIdCount), rings[static_cast<size_t>(i)]) << i;
  }
}

// On a closed mesh each pair of successive neighbours forms a face with the vertex, the ring starts
// at the vertex's first edge, and it turns clockwise seen from outside.
TEST(EdgeTable, RingsRunRoundEachVertexInFaceOrder) {
  MeshScene scene;
  SceneObject& sphere = scene.Add(MakeObject(3, 1, {12, 12}));
  BuildEdges(sphere);
  std::set<std::set<int>> faces;
  for (int f = 0; f < sphere.faceCount; ++f) {
    const MeshFace& face = sphere.faces[f];
    faces.insert({face.vertexIndex[0], face.vertexIndex[1], face.vertexIndex[2]});
  }
  for (int i = 0; i < sphere.vertexCount; ++i) {
    const MeshVertex& vertex = sphere.vertices[i];
    const int n = vertex.edgeIdCount;
    int smallestEdge = vertex.edgeIds[0];
    for (int k = 0; k < n; ++k) smallestEdge = std::min(smallestEdge, vertex.edgeIds[k]);
    EXPECT_EQ(vertex.edgeIds[0], smallestEdge) << "vertex " << i << " starts at its first edge";
    for (int k = 0; k < n; ++k) {
      const int a = OtherEnd(sphere, i, vertex.edgeIds[k]);
      const int b = OtherEnd(sphere, i, vertex.edgeIds[(k + 1) % n]);
      EXPECT_TRUE(faces.count({i, a, b})) << "vertex " << i << " neighbours " << a << ", " << b;
      const Vec3 da = SubVec3(sphere.vertices[a].position, vertex.position);
      const Vec3 db = SubVec3(sphere.vertices[b].position, vertex.position);
      EXPECT_LT(DotVec3(CrossVec3(da, db), vertex.normal), 0.0f) << "vertex " << i;
    }
  }
}

// Vertex 0 at the origin with neighbours A = (1, 0, 0) (edge 0), B = (0, 0, 1) (edge 1) and a
// third (edge 3) made by the second face.
class RingOrderFixture : public testing::Test {
 protected:
  ~RingOrderFixture() override { FreeMesh(object); }
  void Build(Vec3 third, int face1b, int face1c) {
    const Vec3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, third};
    for (const Vec3& p : points) AddVertex(object, p.x, p.y, p.z);
    AddFace(object, 0, 1, 2, 1);
    AddFace(object, 0, face1b, face1c, 1);
    ComputeNormals(object);
  }
  std::vector<int> Ring() {
    const MeshVertex& v = object.vertices[0];
    return std::vector<int>(v.edgeIds, v.edgeIds + v.edgeIdCount);
  }
  SceneObject object = test::MakeObject(0, 1);
};

// The third neighbour points the same way as A: both have angle 0 and the later one goes first.
TEST_F(RingOrderFixture, EqualAnglesPutTheLaterEdgeFirst) {
  Build({2, 0, 0}, 3, 2);  // face (0, 3, 2): edges (0, 3) = 3, (0, 2), (3, 2) = 4
  BuildEdges(object);
  EXPECT_EQ(Ring(), (std::vector<int>{3, 0, 1}));
}

// With a normal the neighbours at +90 and -90 degrees are told apart; without one both are at 90
// degrees and tie.
TEST_F(RingOrderFixture, ZeroNormalFallsBackToPlainAngles) {
  Build({0, 0, -1}, 3, 1);  // face (0, 3, 1): edges (0, 3) = 3, (0, 1), (3, 1) = 4
  BuildEdges(object);
  EXPECT_EQ(Ring(), (std::vector<int>{0, 1, 3}));
  object.vertices[0].normal = MakeVec3(0, 0, 0);
  BuildEdges(object);
  EXPECT_EQ(Ring(), (std::vector<int>{0, 3, 1}));
}

}  // namespace
}  // namespace vantoris
