/*
 * Checks the mesh modifiers, Subdivide in its linear and butterfly forms and SmoothVertices,
 * against known counts and positions. A single triangle fixes the numbering and the attributes
 * carried over, while generated shapes built through MeshScene cover the butterfly pass, repeated
 * passes and smoothing. Subdivide's second argument chooses the linear pass when true. The
 * modifiers change the object in place, so a test copies earlier values it wants to compare. The
 * last test runs both kinds of subdivision and then smoothing over degenerate shapes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mesh/edges.h"
#include "mesh/smooth.h"
#include "mesh/subdivide.h"
#include "mesh_fixture.h"

namespace vantoris {
namespace {

using test::MakeObject;
using test::MeshScene;

void ExpectAt(Vec3 p, float x, float y, float z, float tolerance = 1e-6f) {
  // A tolerance of 0 asks for exact equality.
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
}

// Built by hand rather than through MeshScene, so that corners, UVs, colour and texture are all
// known; the destructor therefore has to free the mesh itself.
class SingleTriangle : public testing::Test {
 protected:
  SingleTriangle() {
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const Vec3 corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
      AddVertex(object, corners[i].x, corners[i].y, corners[i].z);
      SetLastVertexUV(object, uv[i][0], uv[i][1]);
    }
    // The last argument is the shading, which the linear pass has to keep.
    AddFace(object, 0, 1, 2, 1);
    object.faces[0].color[0] = 0.5f;
    object.faces[0].texture = 7;
    MakeTranslation(1, 2, 3, object.localMatrix);
    ComputeNormals(object);
  }
  ~SingleTriangle() override { FreeMesh(object); }
  SceneObject object = MakeObject(0, 1);
};

// With V vertices and E edges, the vertex on edge e gets index V + E - 1 - e: here edge 0 gets 3 +
// 3 - 1 - 0 = 5, and on the icosahedron below 12 + 30 - 1 - 0 = 41.
TEST_F(SingleTriangle, LinearPassNumbersNewVerticesLastEdgeFirst) {
  Subdivide(object, true);
  ASSERT_EQ(object.vertexCount, 6);
  ASSERT_EQ(object.faceCount, 4);
  ExpectAt(object.vertices[3].position, 0.5f, 0.5f, 0);  // edge 2 = (1, 2)
  ExpectAt(object.vertices[4].position, 0, 0.5f, 0);     // edge 1 = (0, 2)
  ExpectAt(object.vertices[5].position, 0.5f, 0, 0);     // edge 0 = (0, 1)
  // Three faces keep one old corner each and the last joins the three midpoints. The corner order
  // within a face is checked too, as it decides which way the face looks.
  const int expected[4][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}, {4, 5, 3}};
  for (int f = 0; f < 4; ++f) {
    const MeshFace& face = object.faces[f];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(face.vertexIndex[k], expected[f][k]) << "face " << f;
    EXPECT_EQ(face.shading, 1) << "a linear pass keeps the shading";
    EXPECT_EQ(face.color[0], 0.5f);
    EXPECT_EQ(face.texture, 7u);
    for (int k = 0; k < 3; ++k) {
      // Every corner coordinate equals its vertex's (plain averages on this seamless triangle).
      const MeshVertex& vertex = object.vertices[face.vertexIndex[k]];
      EXPECT_FLOAT_EQ(face.uv[k].u, vertex.u);
      EXPECT_FLOAT_EQ(face.baseUV[k].v, vertex.v);
    }
  }
  EXPECT_FLOAT_EQ(object.vertices[3].baseU, 0.5f);
  EXPECT_FLOAT_EQ(object.vertices[3].baseV, 0.5f);
  // Winding is kept: every new face faces -z like the original.
  for (int f = 0; f < 4; ++f) EXPECT_LT(object.faces[f].normal.z, 0.0f) << "face " << f;
  // The matrix is installed again: drawMatrix is the transpose of localMatrix.
  EXPECT_EQ(object.drawMatrix[12], 1.0f);
  EXPECT_EQ(object.drawMatrix[13], 2.0f);
  EXPECT_EQ(object.drawMatrix[14], 3.0f);
}

TEST(Butterfly, IcosahedronPassMatchesTheStencil) {
  MeshScene scene;
  SceneObject& ico = scene.Add(MakeObject(8, 1));
  // Copied, since the pass changes ico itself and the old vertices must come through unmoved.
  const std::vector<MeshVertex> before(ico.vertices, ico.vertices + ico.vertexCount);
  Subdivide(ico, false);
  ASSERT_EQ(ico.vertexCount, 42);
  ASSERT_EQ(ico.faceCount, 80);
  for (int i = 0; i < 12; ++i) ExpectAt(ico.vertices[i].position, before[i].position.x, before[i].position.y, before[i].position.z, 0);
  // Vertex 41 sits on edge 0, which joins vertices 0 and 2; it bulges out past the midpoint.
  const Vec3 p = ico.vertices[41].position;
  ExpectAt(p, 0.18f, 0.57f, 0.96f, 0.01f);
  EXPECT_NEAR(Vec3Length(p), 1.13, 0.01);
  for (int f = 0; f < ico.faceCount; ++f) EXPECT_EQ(ico.faces[f].shading, 2);
  for (int f = 0; f < ico.faceCount; ++f) EXPECT_GT(DotVec3(ico.faces[f].normal, test::FaceCentre(ico, ico.faces[f])), 0);
}

TEST(Butterfly, FlatGridStaysFlat) {
  MeshScene scene;
  SceneObject& grid = scene.Add(MakeObject(12, 1, {4, 3}));
  Subdivide(grid, false);
  Subdivide(grid, false);
  EXPECT_EQ(grid.faceCount, 24 * 16);
  // Exact equality holds because a weighted sum of zero heights is zero whatever the weights, on
  // the border as well.
  for (int i = 0; i < grid.vertexCount; ++i) EXPECT_EQ(grid.vertices[i].position.y, 0.0f) << "vertex " << i;
}

// Repeated passes keep V + E vertices and four times the faces, with every index in range.
TEST(Butterfly, RepeatedPassesOnTheSphere) {
  MeshScene scene;
  SceneObject& sphere = scene.Add(MakeObject(3, 1, {12, 12}));
  Subdivide(sphere, false);
  EXPECT_EQ(sphere.vertexCount, 122 + 360);
  EXPECT_EQ(sphere.faceCount, 960);
  Subdivide(sphere, false);
  EXPECT_EQ(sphere.faceCount, 3840);
  for (int f = 0; f < sphere.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) ASSERT_LT(sphere.faces[f].vertexIndex[k], sphere.vertexCount);
  }
  for (int i = 0; i < sphere.vertexCount; ++i) {
    EXPECT_NEAR(Vec3Length(sphere.vertices[i].position), 0.5, 0.03) << "vertex " << i;
  }
}

TEST(Smoothing, CubeCornersMoveAndSideCentresStay) {
  MeshScene scene;
  SceneObject& cube = scene.Add(MakeObject(1, 1));
  SmoothVertices(cube);
  EXPECT_EQ(cube.vertexCount, 14);
  EXPECT_EQ(cube.faceCount, 24);
  ExpectAt(cube.vertices[0].position, -0.25f, -0.25f, -0.25f);
  ExpectAt(cube.vertices[0].sourcePosition, -0.25f, -0.25f, -0.25f);
  const Vec3 centres[] = {{0, 0, -0.5f}, {0.5f, 0, 0}, {0, 0, 0.5f}, {-0.5f, 0, 0}, {0, -0.5f, 0}, {0, 0.5f, 0}};
  const int centreIndex[] = {4, 7, 10, 11, 12, 13};
  // A side centre's neighbours are the four corners of its side, whose mean is the centre itself,
  // so averaging leaves it in place.
  for (int k = 0; k < 6; ++k) ExpectAt(cube.vertices[centreIndex[k]].position, centres[k].x, centres[k].y, centres[k].z);
  for (int f = 0; f < cube.faceCount; ++f) EXPECT_EQ(cube.faces[f].shading, 2);
  // Further passes shrink it.
  const double before = Vec3Length(cube.vertices[5].position);
  SmoothVertices(cube);
  EXPECT_LT(Vec3Length(cube.vertices[5].position), before);
}

TEST(Smoothing, OpenBorderIsPulledInwards) {
  MeshScene scene;
  // Four cells make five vertices to a row, so vertex 7 is 1 * 5 + 2 and starts at x = -0.5 + 2/4
  // = 0, z = -0.5 + 1/3.
  SceneObject& grid = scene.Add(MakeObject(12, 1, {4, 3}));
  SmoothVertices(grid);
  const Vec3 corner = grid.vertices[0].position;
  EXPECT_GT(corner.x, -0.5f);
  EXPECT_GT(corner.z, -0.5f);
  // Vertex 7 (row 1, column 2) is the centre of a symmetric ring of six and stays put.
  ExpectAt(grid.vertices[7].position, 0, 0, -0.5f + 1.0f / 3.0f);
}

}  // namespace
}  // namespace vantoris

namespace vantoris {
namespace {

// Meshes with repeated corners (edges from a vertex to itself, valence-1 and -2 vertices) and an
// open border: every modifier pass keeps indices in range and positions finite.
TEST(ModifiersOnDegenerateMeshes, StayInsideTheMesh) {
  const SceneObject shapes[] = {MakeObject(7, 1, {1, 1}), MakeObject(7, 2, {2, 0}), MakeObject(6, 3, {1, 2, 1}),
                                MakeObject(3, 4, {4, 1}), MakeObject(3, 5, {3, 3}), MakeObject(12, 6, {1, 1})};
  MeshScene scene;
  for (const SceneObject& shape : shapes) {
    SceneObject& object = scene.Add(shape);
    SCOPED_TRACE(object.id);
    // Each pass works on the result of the one before, so repeated corners and zero-area faces
    // reach the linear pass and the smoothing too.
    Subdivide(object, false);
    Subdivide(object, true);
    SmoothVertices(object);
    for (int f = 0; f < object.faceCount; ++f) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_GE(object.faces[f].vertexIndex[k], 0);
        ASSERT_LT(object.faces[f].vertexIndex[k], object.vertexCount);
      }
    }
    for (int i = 0; i < object.vertexCount; ++i) {
      EXPECT_TRUE(test::IsFinite(object.vertices[i].position)) << "vertex " << i;
      // A zero-area face has no direction, and dividing by its zero length would give NaN, which
      // this catches.
      EXPECT_TRUE(test::IsFinite(object.vertices[i].normal)) << "vertex " << i;
    }
  }
}

}  // namespace
}  // namespace vantoris
