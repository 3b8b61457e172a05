/*
 * Writes meshes as OBJ text with AppendObjObject, reads the text back with ReadObj and compares it
 * with the meshes. The fixture builds a cube moved 10 along x and an unmoved sphere, and
 * WriteAndRead appends them to one ObjWriter in that order, so the sphere's numbering continues
 * from the cube's. A separate test covers normals under uneven scaling.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "io/obj_writer.h"
#include "mesh_fixture.h"
#include "obj_reader.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

using test::MakeObject;
using test::MeshScene;

class ObjWriting : public testing::Test {
 protected:
  ObjWriting() {
    Matrix4 placement;
    MakeTranslation(10, 0, 0, placement);
    // This pointer stays valid through the second Add only because MeshScene reserves room for 64
    // objects before the first.
    cube = &scene.Add(MakeObject(1, 4), &placement);
    sphere = &scene.Add(MakeObject(3, 9, {12, 12}));
  }
  ~ObjWriting() override { std::filesystem::remove_all(dir); }
  test::ObjFile WriteAndRead(bool sceneSpace) {
    ObjWriter writer;
    AppendObjObject(writer, *cube, "scene0_object4", sceneSpace);
    AppendObjObject(writer, *sphere, "scene0_object9", sceneSpace);
    const std::string path = dir + "/meshes.obj";
    std::ofstream(path) << writer.text;
    return test::ReadObj(path);
  }
  std::string dir = test::MakeTempDir("obj");
  MeshScene scene;
  SceneObject* cube;
  SceneObject* sphere;
};

TEST_F(ObjWriting, CubeAndSphereReadBackWithTheirCounts) {
  const test::ObjFile obj = WriteAndRead(false);
  ASSERT_EQ(obj.problem, "");
  EXPECT_EQ(obj.objects, (std::vector<std::string>{"scene0_object4", "scene0_object9"}));
  EXPECT_EQ(obj.positions.size(), 14u + 122u);
  EXPECT_EQ(obj.normals.size(), 14u + 24u + 122u);  // the cube's flat faces add one normal each
  EXPECT_EQ(obj.coordinates, 3u * (24 + 240));
  ASSERT_EQ(obj.faces.size(), 24u + 240u);
  // The sphere's faces are numbered after the cube's vertices and point at its own vertex normals.
  const MeshFace& first = sphere->faces[0];
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(obj.faces[24][k].position, 14 + first.vertexIndex[k] + 1);
    // The cube wrote 14 vertex normals and 24 face normals, so the sphere's start at 39.
    EXPECT_EQ(obj.faces[24][k].normal, 38 + first.vertexIndex[k] + 1);
  }
  // Every flat cube face uses one normal, parallel to its face normal.
  for (int f = 0; f < 24; ++f) {
    const auto& n = obj.normals[static_cast<size_t>(obj.faces[f][0].normal - 1)];
    EXPECT_EQ(obj.faces[f][1].normal, obj.faces[f][0].normal);
    EXPECT_GT(n[0] * cube->faces[f].normal.x + n[1] * cube->faces[f].normal.y + n[2] * cube->faces[f].normal.z, 0);
  }
  EXPECT_FLOAT_EQ(obj.positions[0][0], -0.5f);
}

TEST_F(ObjWriting, SceneSpaceAppliesThePlacement) {
  const test::ObjFile obj = WriteAndRead(true);
  ASSERT_EQ(obj.problem, "");
  EXPECT_FLOAT_EQ(obj.positions[0][0], 9.5f);
  EXPECT_FLOAT_EQ(obj.positions[14][1], -0.5f);  // the sphere's south pole stays put
}

// Under uneven scaling the written normals of flat faces stay perpendicular to the placed faces.
TEST(ObjSceneSpace, NormalsStayPerpendicularUnderUnevenScaling) {
  MeshScene scene;
  Matrix4 stretch;
  // Normals cannot just be multiplied by this matrix: the edge (1, -1, 0) becomes (2, -1, 0), to
  // which the normal (1, 1, 0) stays perpendicular as (0.5, 1, 0), not as (2, 1, 0).
  MakeScaling(2, 1, 0.5f, stretch);
  const SceneObject& dodecahedron = scene.Add(MakeObject(4, 1), &stretch);
  ObjWriter writer;
  AppendObjObject(writer, dodecahedron, "stretched", true);
  const std::string path = test::MakeTempDir("obj-normals") + "/stretched.obj";
  std::ofstream(path) << writer.text;
  const test::ObjFile obj = test::ReadObj(path);
  // Removed before the assertions, which can leave the test early.
  std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  ASSERT_EQ(obj.problem, "");
  ASSERT_EQ(obj.faces.size(), 36u);
  for (const auto& face : obj.faces) {
    const auto& n = obj.normals[static_cast<size_t>(face[0].normal - 1)];
    const auto& p0 = obj.positions[static_cast<size_t>(face[0].position - 1)];
    float centre = 0;
    // Two edges from corner 0 span the triangle, so a normal perpendicular to both is
    // perpendicular to the face.
    for (int k = 1; k < 3; ++k) {
      const auto& p = obj.positions[static_cast<size_t>(face[k].position - 1)];
      EXPECT_NEAR(n[0] * (p[0] - p0[0]) + n[1] * (p[1] - p0[1]) + n[2] * (p[2] - p0[2]), 0, 1e-5);
    }
    // The solid surrounds the origin, so a normal whose dot product with a corner is positive
    // points outwards.
    for (int c = 0; c < 3; ++c) centre += n[c] * p0[c];
    EXPECT_GT(centre, 0);
  }
}

}  // namespace
}  // namespace vantoris
