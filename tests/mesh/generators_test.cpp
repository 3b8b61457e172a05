/*
 * Checks the mesh generators through the objects they fill: exact counts, positions and
 * coordinates worked by hand, normal directions, and behaviour at counts of zero, one or below.
 * Nearly all tests pass an object description to MeshScene::Add and inspect the mesh through the
 * reference it returns. Sweeps and merges find their sources by object id, so sources that exist
 * are added first. References are kept across later Add calls, so the tests depend on the scene
 * not moving its objects. Two tables drive the parameterized suites, and ExpectSound serves both
 * the degenerate table and the short sweeps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "mesh/generators.h"
#include "mesh_fixture.h"

namespace vantoris {
namespace {

using test::MakeObject;
using test::MeshScene;

// Type codes for MakeObject's first argument. Code 5 is not among them, and the count table uses
// it as the unknown type that must give an empty mesh.
constexpr int kCube = 1, kSphere = 3, kDodecahedron = 4, kCylinder = 6, kCone = 7, kIcosahedron = 8, kArc = 9,
              kSweep = 10, kLine = 11, kGrid = 12, kMerge = 15;

// The three params go to MakeObject in order; entries a type has no use for are left at 0.
struct CountCase {
  const char* name;
  int type;
  int params[3];
  int vertices;
  int faces;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure shows the case name
// instead of a dump of the struct's bytes.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

// The sweep case sweeps object 1, a 12-segment half-circle arc, along itself.
const CountCase kCountCases[] = {
    {"Cube", kCube, {0, 0, 0}, 14, 24},
    {"Sphere12x12", kSphere, {12, 12, 0}, 122, 240},
    {"Sphere3x5", kSphere, {3, 5, 0}, 7, 10},
    {"CylinderCapped", kCylinder, {12, 12, 1}, 158, 312},
    {"CylinderOpen", kCylinder, {12, 12, 0}, 156, 288},
    {"Cone3Closed", kCone, {3, 1, 0}, 4, 4},
    {"Cone12Closed", kCone, {12, 1, 0}, 14, 24},
    {"Cone12Open", kCone, {12, 0, 0}, 13, 12},
    {"Grid4x3", kGrid, {4, 3, 0}, 20, 24},
    {"Dodecahedron", kDodecahedron, {0, 0, 0}, 20, 36},
    {"Icosahedron", kIcosahedron, {0, 0, 0}, 12, 20},
    {"Arc12x180", kArc, {12, 180, 0}, 15, 0},
    {"Line10", kLine, {10, 0, 0}, 13, 0},
    {"SweepArcAlongArc", kSweep, {1, 1, 0}, 169, 288},
    {"UnknownType", 5, {0, 0, 0}, 0, 0},
};

class GeneratorCounts : public testing::TestWithParam<CountCase> {};

// The object under test gets id 7 so that it cannot clash with the sweep's source, which has id 1.
TEST_P(GeneratorCounts, MakesTheExpectedMesh) {
  const CountCase& c = GetParam();
  MeshScene scene;
  // The arc must be in the scene before the sweep is generated, since params {1, 1} name it as
  // both path and profile.
  if (c.type == kSweep) scene.Add(MakeObject(kArc, 1, {12, 180}));
  const SceneObject& object = scene.Add(MakeObject(c.type, 7, {c.params[0], c.params[1], c.params[2]}));
  // Sphere12x12 has two poles and 10 rings of 12, so 122 vertices. Capped cylinder 12 x 12 has 13
  // rings of 12 plus two cap centres, 158, and 2 * 144 side faces plus 24 cap faces, 312.
  EXPECT_EQ(object.vertexCount, c.vertices);
  EXPECT_EQ(object.faceCount, c.faces);
  for (int f = 0; f < object.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(object.faces[f].vertexIndex[k], 0);
      EXPECT_LT(object.faces[f].vertexIndex[k], object.vertexCount);
    }
  }
}

// GoogleTest puts these names into the test names, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, GeneratorCounts, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// Every face of a closed solid around the origin faces away from it, and so does every vertex normal.
TEST(GeneratorShapes, ClosedSolidsHaveOutwardNormals) {
  // The second argument is the object id, distinct for each solid because the trace below reports
  // it.
  const SceneObject solids[] = {MakeObject(kCube, 1),          MakeObject(kDodecahedron, 2),
                                MakeObject(kIcosahedron, 3),   MakeObject(kSphere, 4, {12, 12}),
                                MakeObject(kCylinder, 5, {12, 4, 1}), MakeObject(kCone, 6, {12, 1}),
                                MakeObject(kCone, 7, {3, 1})};
  MeshScene scene;
  for (const SceneObject& solid : solids) {
    const SceneObject& object = scene.Add(solid);
    SCOPED_TRACE(object.id);
    for (int f = 0; f < object.faceCount; ++f) {
      const MeshFace& face = object.faces[f];
      // With the origin inside a convex solid, the sign of this product tells which side of the
      // face's plane the normal points to. The strict comparison also rejects a zero normal.
      EXPECT_GT(DotVec3(face.normal, test::FaceCentre(object, face)), 0.0f) << "face " << f;
    }
    for (int i = 0; i < object.vertexCount; ++i) {
      const MeshVertex& vertex = object.vertices[i];
      // A vertex at the origin has no outward direction; its product would be 0 and fail the
      // strict check.
      if (Vec3Length(vertex.position) > 0) {
        EXPECT_GT(DotVec3(vertex.normal, vertex.position), 0.0f) << "vertex " << i;
      }
    }
  }
}

// A sphere of R = 4 levels and S = 4 segments, worked by hand: rings at latitudes -30 and 30
// degrees, vertex uv (k / R, i / S), cap and band corners in Q = 2 steps of latitude.
TEST(GeneratorShapes, SphereCoordinatesWorkedByHand) {
  // Generated directly, without a MeshScene, so the object is its own one-element scene and the
  // test has to free the mesh itself.
  SceneObject sphere = MakeObject(kSphere, 1, {4, 4});
  GenerateMesh(sphere, &sphere, 1);
  ASSERT_EQ(sphere.vertexCount, 10);
  ASSERT_EQ(sphere.faceCount, 16);
  struct VertexCase {
    int index;
    Vec3 position;
    float u, v;
  };
  // Vertices 0 and 1 are the poles and ring vertices follow from 2, four to a ring. Vertex 3 is i
  // = 1 on the lower ring: y = 0.5 sin(-30) = -0.25 and z = 0.5 cos(-30) = 0.4330127.
  const VertexCase vertices[] = {{3, {0, -0.25f, 0.4330127f}, 0.25f, 0.25f}, {9, {0, 0.25f, -0.4330127f}, 0.5f, 0.75f}};
  for (const VertexCase& c : vertices) {
    SCOPED_TRACE(c.index);
    const MeshVertex& v = sphere.vertices[c.index];
    EXPECT_NEAR(v.position.x, c.position.x, 1e-6);
    EXPECT_NEAR(v.position.y, c.position.y, 1e-6);
    EXPECT_NEAR(v.position.z, c.position.z, 1e-6);
    EXPECT_FLOAT_EQ(v.baseU, c.u);
    EXPECT_FLOAT_EQ(v.baseV, c.v);
  }
  struct FaceCase {
    int index;
    int corners[3];
    MeshUV uv[3];
  };
  // South and north cap faces alternate in 0..7 and the band takes two faces per segment from 8.
  // Corners carry coordinates of their own: vertex 6 has baseV 0, but face 15 gives it v = 1 so
  // that the triangle spans 0.75 to 1 instead of running back across the texture.
  const FaceCase faces[] = {
      {0, {0, 3, 2}, {{0, 0.125f}, {0.5f, 0.25f}, {0.5f, 0}}},        // south cap, i = 0
      {1, {1, 6, 7}, {{1, 0.125f}, {0.5f, 0}, {0.5f, 0.25f}}},        // north cap, i = 0
      {8, {2, 3, 7}, {{0.5f, 0}, {0.5f, 0.25f}, {1, 0.25f}}},         // band, i = 0
      {9, {2, 7, 6}, {{0.5f, 0}, {1, 0.25f}, {1, 0}}},
      {15, {5, 6, 9}, {{0.5f, 0.75f}, {1, 1}, {1, 0.75f}}},          // band, i = 3: the seam at v = 1
  };
  for (const FaceCase& c : faces) {
    SCOPED_TRACE(c.index);
    const MeshFace& f = sphere.faces[c.index];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(f.vertexIndex[k], c.corners[k]) << "corner " << k;
      EXPECT_FLOAT_EQ(f.baseUV[k].u, c.uv[k].u) << "corner " << k;
      EXPECT_FLOAT_EQ(f.baseUV[k].v, c.uv[k].v) << "corner " << k;
    }
  }
  FreeMesh(sphere);
}

TEST(GeneratorShapes, FlippedNormalsPointInwardWithCornersUnchanged) {
  MeshScene scene;
  const SceneObject& plain = scene.Add(MakeObject(kIcosahedron, 1));
  SceneObject flippedObject = MakeObject(kIcosahedron, 2);
  // The flag has to be set before Add, because the mesh and its normals are made there.
  flippedObject.typeFlags |= kFlagFlipNormals;
  const SceneObject& flipped = scene.Add(flippedObject);
  for (int f = 0; f < plain.faceCount; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(flipped.faces[f].vertexIndex[k], plain.faces[f].vertexIndex[k]);
    EXPECT_FLOAT_EQ(flipped.faces[f].normal.x, -plain.faces[f].normal.x);
    EXPECT_FLOAT_EQ(flipped.faces[f].normal.y, -plain.faces[f].normal.y);
    EXPECT_FLOAT_EQ(flipped.faces[f].normal.z, -plain.faces[f].normal.z);
  }
  // Both objects come from the same generator, so index i is the same point in each, and a
  // negative product means the normal points towards the centre.
  for (int i = 0; i < plain.vertexCount; ++i) EXPECT_LT(DotVec3(flipped.vertices[i].normal, plain.vertices[i].position), 0);
}

TEST(GeneratorShapes, CubeSidesMeetAtTheirCentresAndEndWithTheTop) {
  MeshScene scene;
  const SceneObject& cube = scene.Add(MakeObject(kCube, 1));
  for (int side = 0; side < 6; ++side) {
    // Each side owns four consecutive faces, and corner 2 of each is the shared middle vertex. Six
    // middles and eight corners make the 14 vertices of the count table.
    const int centre = cube.faces[4 * side].vertexIndex[2];
    for (int t = 0; t < 4; ++t) EXPECT_EQ(cube.faces[4 * side + t].vertexIndex[2], centre);
    const Vec3 c = cube.vertices[centre].position;
    // A side's centre has one non-zero coordinate, so the sum is 0.5; at a corner of the cube it
    // would be 1.5.
    EXPECT_FLOAT_EQ(std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z), 0.5f);  // on a side, not a corner
  }
  // Faces 20 to 23 belong to the sixth side, and all their corners must lie at y = 0.5.
  for (int f = 20; f < 24; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(cube.vertices[cube.faces[f].vertexIndex[k]].position.y, 0.5f);
  }
  // The default transform swaps the generator's pair: corner 1 of a side's first face was (1, 0).
  EXPECT_FLOAT_EQ(cube.faces[0].uv[1].u, 0.0f);
  EXPECT_FLOAT_EQ(cube.faces[0].uv[1].v, 1.0f);
  // The base pair must still be the generator's own after the transform has written the swapped
  // one to uv.
  EXPECT_FLOAT_EQ(cube.faces[0].baseUV[1].u, 1.0f);
}

TEST(GeneratorShapes, GridIsFlatFacingDown) {
  MeshScene scene;
  const SceneObject& grid = scene.Add(MakeObject(kGrid, 1, {4, 3}));
  for (int i = 0; i < grid.vertexCount; ++i) {
    EXPECT_FLOAT_EQ(grid.vertices[i].position.y, 0.0f);
    EXPECT_FLOAT_EQ(grid.vertices[i].normal.x, 0.0f);
    EXPECT_FLOAT_EQ(grid.vertices[i].normal.y, -1.0f);
    EXPECT_FLOAT_EQ(grid.vertices[i].normal.z, 0.0f);
  }
}

// N segments give N + 3 points, with one step added beyond each end. For the arc a step is 180 /
// 12 = 15 degrees, so point i lies at 15 (i - 1) degrees: -15 for point 0 and 195 for point 14.
// The line steps by 0.1 from -0.6 to 0.6.
TEST(GeneratorShapes, PointChainsOvershootBothEnds) {
  MeshScene scene;
  const SceneObject& arc = scene.Add(MakeObject(kArc, 1, {12, 180}));
  const double radians = 0.017453292;
  EXPECT_NEAR(arc.vertices[0].position.x, 0.5 * std::sin(-15 * radians), 1e-6);
  EXPECT_NEAR(arc.vertices[0].position.z, 0.5 * std::cos(-15 * radians), 1e-6);
  EXPECT_NEAR(arc.vertices[14].position.x, 0.5 * std::sin(195 * radians), 1e-6);
  EXPECT_NEAR(arc.vertices[14].position.z, 0.5 * std::cos(195 * radians), 1e-6);
  EXPECT_NEAR(arc.vertices[13].position.z, -0.5, 1e-6);  // point N is exactly A degrees round

  const SceneObject& line = scene.Add(MakeObject(kLine, 2, {10}));
  EXPECT_NEAR(line.vertices[0].position.z, -0.6, 1e-6);
  EXPECT_NEAR(line.vertices[1].position.z, -0.5, 1e-6);
  EXPECT_NEAR(line.vertices[12].position.z, 0.6, 1e-6);
}

TEST(GeneratorShapes, SweepCoordinatesRunInTwelfths) {
  MeshScene scene;
  scene.Add(MakeObject(kArc, 1, {12, 180}));
  const SceneObject& sweep = scene.Add(MakeObject(kSweep, 2, {1, 1}));
  ASSERT_EQ(sweep.vertexCount, 169);
  // Vertices are stored ring by ring, with u following the path and v the profile. The arc has 15
  // points but gives 13 rings of 13, as the overshoot points make no vertices.
  for (int ring = 0; ring < 13; ++ring) {
    for (int j = 0; j < 13; ++j) {
      const MeshVertex& vertex = sweep.vertices[13 * ring + j];
      EXPECT_NEAR(vertex.baseU, ring / 12.0, 1e-6);
      EXPECT_NEAR(vertex.baseV, j / 12.0, 1e-6);
    }
  }
}

// A path running along y gives a zero frame: every ring collapses onto its path point.
TEST(GeneratorShapes, SweepAlongTheVerticalCollapsesRings) {
  Matrix4 upright;
  MakeRotation(MakeVec3(1, 0, 0), -1.5707964f, upright);  // turns the line's z onto y
  MeshScene scene;
  const SceneObject& path = scene.Add(MakeObject(kLine, 1, {4}), &upright);
  scene.Add(MakeObject(kArc, 2, {6, 90}));
  const SceneObject& sweep = scene.Add(MakeObject(kSweep, 3, {1, 2}));
  ASSERT_EQ(sweep.vertexCount, 5 * 7);
  for (int ring = 0; ring < 5; ++ring) {
    // The path is read after its matrix is applied, hence transformed and not position. The + 1
    // skips the overshoot point, so 4 segments give rings at path points 1 to 5.
    const Vec3 w = path.vertices[ring + 1].transformed;
    for (int j = 0; j < 7; ++j) {
      const Vec3 p = sweep.vertices[7 * ring + j].position;
      EXPECT_NEAR(p.x, w.x, 1e-6);
      EXPECT_NEAR(p.y, w.y, 1e-6);
      EXPECT_NEAR(p.z, w.z, 1e-6);
    }
  }
}

// Id 9 exists nowhere. It is tried as the profile and then as the path, and either gap must leave
// the sweep empty.
TEST(GeneratorShapes, SweepWithAMissingSourceMakesNothing) {
  MeshScene scene;
  scene.Add(MakeObject(kArc, 1, {12, 180}));
  EXPECT_EQ(scene.Add(MakeObject(kSweep, 2, {1, 9})).vertexCount, 0);
  EXPECT_EQ(scene.Add(MakeObject(kSweep, 3, {9, 1})).vertexCount, 0);
}

Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  MakeTranslation(x, y, z, m);
  return m;
}

// Members named 3, 9 (nothing) and 5 in the data: 5 is merged first, then 3 with shifted indices.
TEST(GeneratorMerge, CopiesMembersInListOrderBakedIntoPlace) {
  MeshScene scene;
  const Matrix4 at3 = Translation(1, 0, 0), at5 = Translation(0, 2, 0);
  const SceneObject& cube = scene.Add(MakeObject(kCube, 3), &at3);
  const SceneObject& ico = scene.Add(MakeObject(kIcosahedron, 5), &at5);
  const SceneObject& merge = scene.Add(MakeObject(kMerge, 8), nullptr, {3, 9, 5});
  // Id 9 matches no object and adds nothing. The last name given is merged first, so the
  // icosahedron fills vertices 0 to 11 and the cube 12 to 25.
  ASSERT_EQ(merge.vertexCount, 12 + 14);
  ASSERT_EQ(merge.faceCount, 20 + 24);
  for (int i = 0; i < 12; ++i) {
    EXPECT_FLOAT_EQ(merge.vertices[i].position.y, ico.vertices[i].position.y + 2);
    EXPECT_FLOAT_EQ(merge.vertices[i].sourcePosition.y, ico.vertices[i].position.y + 2);
    // A list pointer copied from a member would leave two objects pointing at one edge list.
    EXPECT_EQ(merge.vertices[i].edgeIds, nullptr);
  }
  for (int i = 0; i < 14; ++i) {
    const MeshVertex& copy = merge.vertices[12 + i];
    EXPECT_FLOAT_EQ(copy.position.x, cube.vertices[i].position.x + 1);
    EXPECT_FLOAT_EQ(copy.baseU, cube.vertices[i].u);  // the member's final coordinates become the base
    EXPECT_FLOAT_EQ(copy.baseV, cube.vertices[i].v);
  }
  for (int f = 0; f < 24; ++f) {
    // The icosahedron's 20 faces come first. Corner indices of the cube move up by the 12 vertices
    // already present, so its vertex 0 becomes 12.
    const MeshFace& copy = merge.faces[20 + f];
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(copy.vertexIndex[k], cube.faces[f].vertexIndex[k] + 12);
      EXPECT_FLOAT_EQ(copy.baseUV[k].u, cube.faces[f].uv[k].u);
    }
    EXPECT_EQ(copy.shading, 1);
  }
}

// A merge that names itself copies what it held before that member; the arrays it reads from
// move while it appends, which the sanitizer build would catch.
TEST(GeneratorMerge, NamingItselfCopiesItsEarlierContents) {
  MeshScene scene;
  scene.Add(MakeObject(kSphere, 5, {12, 12}));
  // Object 5 is merged first and gives 122 vertices; object 8 then copies the 122 it holds itself,
  // making 244. The copy has to stop at the count from before it began, or it would chase its own
  // growth.
  const SceneObject& merge = scene.Add(MakeObject(kMerge, 8), nullptr, {8, 5});
  ASSERT_EQ(merge.vertexCount, 2 * 122);
  ASSERT_EQ(merge.faceCount, 2 * 240);
  for (int f = 0; f < 240; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(merge.faces[240 + f].vertexIndex[k], merge.faces[f].vertexIndex[k] + 122);
  }
  // Naming nothing but itself, the merge holds no vertices when it is read, so it stays empty.
  const SceneObject& alone = scene.Add(MakeObject(kMerge, 9), nullptr, {9});
  EXPECT_EQ(alone.vertexCount, 0);
}

// No face count is stored here; faces are checked for valid indices and finite values instead.
struct DegenerateCase {
  const char* name;
  int type;
  int params[3];
  int vertices;
};

void PrintTo(const DegenerateCase& c, std::ostream* out) { *out << c.name; }

// Counts the data never uses. None may produce a face outside the mesh or a non-finite value.
const DegenerateCase kDegenerateCases[] = {
    {"SphereR0", kSphere, {0, 5, 0}, 2},      {"SphereR1", kSphere, {1, 5, 0}, 2},
    {"SphereR2", kSphere, {2, 5, 0}, 2},      {"SphereS0", kSphere, {12, 0, 0}, 2},
    {"SphereS1", kSphere, {4, 1, 0}, 4},      {"CylinderN0Capped", kCylinder, {0, 12, 1}, 2},
    {"CylinderM0Capped", kCylinder, {12, 0, 1}, 14}, {"CylinderN1", kCylinder, {1, 3, 1}, 6},
    {"ConeN0Closed", kCone, {0, 1, 0}, 2},    {"ConeN1Closed", kCone, {1, 1, 0}, 3},
    {"ConeN2", kCone, {2, 0, 0}, 3},          {"GridC0", kGrid, {0, 3, 0}, 4},
    {"GridR0", kGrid, {4, 0, 0}, 5},          {"GridEmpty", kGrid, {0, 0, 0}, 1},
    {"ArcN0", kArc, {0, 90, 0}, 3},           {"LineN0", kLine, {0, 0, 0}, 3},
    {"NegativeCounts", kCylinder, {-3, -1, 1}, 2},
};

class DegenerateParameters : public testing::TestWithParam<DegenerateCase> {};

// A division by a zero count would show up as an infinity or NaN in positions, normals or
// coordinates. EXPECT is used throughout so that one bad element does not hide the others.
void ExpectSound(const SceneObject& object) {
  for (int i = 0; i < object.vertexCount; ++i) {
    const MeshVertex& vertex = object.vertices[i];
    EXPECT_TRUE(test::IsFinite(vertex.position)) << "vertex " << i;
    EXPECT_TRUE(test::IsFinite(vertex.normal)) << "vertex " << i;
    EXPECT_TRUE(std::isfinite(vertex.u) && std::isfinite(vertex.v)) << "vertex " << i;
  }
  for (int f = 0; f < object.faceCount; ++f) {
    const MeshFace& face = object.faces[f];
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(face.vertexIndex[k], 0) << "face " << f;
      EXPECT_LT(face.vertexIndex[k], object.vertexCount) << "face " << f;
      EXPECT_TRUE(std::isfinite(face.uv[k].u) && std::isfinite(face.uv[k].v)) << "face " << f;
    }
    EXPECT_TRUE(test::IsFinite(face.normal)) << "face " << f;
  }
}

TEST_P(DegenerateParameters, StaysInsideTheMesh) {
  const DegenerateCase& c = GetParam();
  MeshScene scene;
  const SceneObject& object = scene.Add(MakeObject(c.type, 1, {c.params[0], c.params[1], c.params[2]}));
  // The count formulas still hold at the limits: a grid with C = 0 and R = 3 has 1 * 4 vertices,
  // and an arc with N = 0 has 3. The cylinder with negative counts keeps just its two cap centres.
  EXPECT_EQ(object.vertexCount, c.vertices);
  ExpectSound(object);
}

INSTANTIATE_TEST_SUITE_P(Table, DegenerateParameters, testing::ValuesIn(kDegenerateCases),
                         [](const testing::TestParamInfo<DegenerateCase>& info) { return std::string(info.param.name); });

// Sweeps over chains of three points (one ring or one point per ring) and over collapsed chains.
TEST(DegenerateParameters, ShortSweepsStayInsideTheMesh) {
  // Vertices are (path + 1) * (profile + 1) and faces 2 * path * profile: 1 by 12 gives 2 * 13 =
  // 26 and 24, while a zero on either side leaves points without faces.
  struct SweepCase {
    int pathSegments, profileSegments, vertices, faces;
  } cases[] = {{0, 12, 13, 0}, {12, 0, 13, 0}, {0, 0, 1, 0}, {1, 1, 4, 2}, {1, 12, 26, 24}};
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pathSegments << " x " << c.profileSegments);
    // A new scene for each case lets ids 1 to 3 be used again without meeting earlier objects.
    MeshScene scene;
    scene.Add(MakeObject(kArc, 1, {c.pathSegments, 180}));
    scene.Add(MakeObject(kArc, 2, {c.profileSegments, 180}));
    const SceneObject& sweep = scene.Add(MakeObject(kSweep, 3, {1, 2}));
    EXPECT_EQ(sweep.vertexCount, c.vertices);
    EXPECT_EQ(sweep.faceCount, c.faces);
    ExpectSound(sweep);
  }
}

}  // namespace
}  // namespace vantoris
