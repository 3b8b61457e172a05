/*
 * Checks the low-level steps of building a mesh: appending vertices and faces to growing arrays,
 * setting texture coordinates, computing normals and applying the texture transform. Each test
 * starts from an empty object, appends by hand and reads the arrays directly. Base coordinates and
 * source positions are the inputs that must survive, while final coordinates and normals are
 * derived from them and can be computed again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mesh/mesh_build.h"
#include "mesh_fixture.h"

namespace vantoris {
namespace {

class MeshBuild : public testing::Test {
 protected:
  // Freeing in the destructor releases the arrays even when a fatal assertion ends a test early.
  ~MeshBuild() override { FreeMesh(object); }
  SceneObject object = test::MakeObject(0, 1);
};

// Looks at raw bytes, padding included, so spare slots pass if their whole memory was cleared, not
// just their named fields.
bool AllZero(const void* data, size_t bytes) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < bytes; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

TEST_F(MeshBuild, FullArrayGrowsToTwiceCapacityPlusTwentyKeepingContents) {
  for (int i = 0; i < 20; ++i) {
    AddVertex(object, static_cast<float>(i), 1, 2);
    SetLastVertexUV(object, 0.5f, static_cast<float>(i));
  }
  // An empty object goes from capacity 0 to 2 * 0 + 20 = 20, which these vertices fill exactly.
  // The next append gives 2 * 20 + 20 = 60, leaving 39 spare slots after vertex 20.
  EXPECT_EQ(object.vertexCapacity, 20);
  AddVertex(object, 20, 1, 2);
  EXPECT_EQ(object.vertexCount, 21);
  EXPECT_EQ(object.vertexCapacity, 60);
  for (int i = 0; i < 20; ++i) {
    const MeshVertex& vertex = object.vertices[i];
    EXPECT_EQ(vertex.position.x, static_cast<float>(i));
    EXPECT_EQ(vertex.sourcePosition.z, 2.0f);
    EXPECT_EQ(vertex.transformed.y, 1.0f);
    EXPECT_EQ(vertex.baseV, static_cast<float>(i));
    EXPECT_EQ(vertex.u, 0.5f);
  }
  // The appended vertex has nothing but its positions; the spare slots are all zero.
  const MeshVertex& added = object.vertices[20];
  EXPECT_EQ(added.baseU, 0.0f);
  EXPECT_EQ(added.edgeIds, nullptr);
  EXPECT_TRUE(AllZero(&object.vertices[21], 39 * sizeof(MeshVertex)));

  // Faces grow by the same rule, 20, 60, 140, so the 61st face leaves 79 spare. Corners 0 to 2
  // must exist, because a new face takes its coordinates from them.
  for (int f = 0; f < 61; ++f) AddFace(object, 0, 1, 2, 1);
  EXPECT_EQ(object.faceCapacity, 140);
  EXPECT_TRUE(AllZero(&object.faces[61], 79 * sizeof(MeshFace)));
}

TEST_F(MeshBuild, FacesTakeTheirVerticesCoordinatesUntilGivenTheirOwn) {
  AddVertex(object, 0, 0, 0);
  SetLastVertexUV(object, 0.1f, 0.2f);
  AddVertex(object, 1, 0, 0);
  SetLastVertexUV(object, 0.3f, 0.4f);
  AddVertex(object, 0, 1, 0);
  AddFace(object, 0, 1, 2, 2);
  // This reference points into the face array and stays usable because no further face is added;
  // growth could move the array.
  const MeshFace& face = object.faces[0];
  EXPECT_EQ(face.uv[1].u, 0.3f);
  EXPECT_EQ(face.baseUV[0].v, 0.2f);
  EXPECT_EQ(face.uv[2].u, 0.0f);
  EXPECT_EQ(face.shading, 2);
  for (float c : face.color) EXPECT_EQ(c, 1.0f);
  // Replaces both the base and the final pair, so a later transform starts from the new values.
  SetLastFaceUV(object, {1, 2}, {3, 4}, {5, 6});
  EXPECT_EQ(face.uv[2].v, 6.0f);
  EXPECT_EQ(face.baseUV[1].u, 3.0f);
}

// Vertex 3 is used by no face; face 1 repeats a corner; faces 2 and 3 are one triangle wound both
// ways, so their vertices' normals cancel.
TEST_F(MeshBuild, NormalsAreAreaWeightedAndSkipDegenerateFaces) {
  const float points[][3] = {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {5, 5, 5}, {0, 3, 0}, {1, 3, 0}, {0, 3, 1}};
  for (const auto& p : points) AddVertex(object, p[0], p[1], p[2]);
  AddFace(object, 0, 1, 2, 1);
  AddFace(object, 0, 0, 1, 1);
  AddFace(object, 4, 5, 6, 1);
  AddFace(object, 4, 6, 5, 1);
  ComputeNormals(object);
  // (P2 - P0) x (P1 - P0) = (0, 0, 2) x (2, 0, 0) = (0, 4, 0): twice the area, not normalised.
  EXPECT_FLOAT_EQ(object.faces[0].normal.y, 4.0f);
  EXPECT_FLOAT_EQ(object.vertices[0].normal.y, 1.0f);
  EXPECT_FLOAT_EQ(object.vertices[1].normal.y, 1.0f);
  const Vec3 zero = object.faces[1].normal;
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
  // A zero sum has no direction, so normalising has to leave it at zero; dividing by its length
  // would give NaN, which fails this comparison.
  for (int i : {3, 4, 5, 6}) {
    EXPECT_EQ(Vec3Length(object.vertices[i].normal), 0.0) << "vertex " << i;
  }

  object.typeFlags |= kFlagFlipNormals;
  // The flag is read when normals are computed, so changing it needs another call. The sign turns
  // but the corner order stays.
  ComputeNormals(object);
  EXPECT_FLOAT_EQ(object.faces[0].normal.y, -4.0f);
  EXPECT_FLOAT_EQ(object.vertices[2].normal.y, -1.0f);
  EXPECT_EQ(object.faces[0].vertexIndex[1], 1);
}

TEST_F(MeshBuild, NormalsComeFromTheSourcePositions) {
  AddVertex(object, 0, 0, 0);
  AddVertex(object, 1, 0, 0);
  AddVertex(object, 0, 0, 1);
  AddFace(object, 0, 1, 2, 1);
  // Using position instead would give (0, 1, 0) x (1, 0, 0) = (0, 0, -1), and the y checked below
  // would be 0 rather than 1.
  object.vertices[2].position = MakeVec3(0, 1, 0);  // drawn elsewhere, lit as before
  ComputeNormals(object);
  EXPECT_FLOAT_EQ(object.vertices[0].normal.y, 1.0f);
}

struct TransformCase {
  const char* name;
  int repeat0, repeat1, offset0, offset1;
  bool noSwap, mirror0, mirror1;
  float u, v;  // final pair for the generator's (0.25, 0.75)
};

void PrintTo(const TransformCase& c, std::ostream* out) { *out << c.name; }

// Settings numbered 0 act on the generator's second value and those numbered 1 on its first,
// before the swap decides which becomes u. Offsets count in 255ths and a mirror turns x into 1 -
// x. In the last case u = 3 * 0.25 + 102 / 255 = 1.15 and v = 2 * 0.75 + 51 / 255 = 1.7.
const TransformCase kTransformCases[] = {
    {"DefaultSwaps", 1, 1, 0, 0, false, false, false, 0.75f, 0.25f},
    {"NoSwap", 1, 1, 0, 0, true, false, false, 0.25f, 0.75f},
    {"ZeroRepeatFullOffset", 0, 1, 255, 0, false, false, false, 1.0f, 0.25f},
    {"MirrorFirstActsOnV", 1, 1, 0, 0, false, true, false, 0.25f, 0.25f},
    {"MirrorSecondActsOnU", 1, 1, 0, 0, false, false, true, 0.75f, 0.75f},
    {"MirrorWithoutSwap", 1, 1, 0, 0, true, true, false, 0.25f, 0.25f},
    {"RepeatAndOffset", 2, 3, 51, 102, true, false, false, 3 * 0.25f + 0.4f, 2 * 0.75f + 0.2f},
};

class TextureTransform : public testing::TestWithParam<TransformCase> {
 protected:
  ~TextureTransform() override { FreeMesh(object); }
  SceneObject object = test::MakeObject(0, 1);
};

TEST_P(TextureTransform, MapsVerticesAndCornersAlike) {
  const TransformCase& c = GetParam();
  // All three vertices share one pair, so any vertex and any face corner must end at the same
  // result.
  for (int i = 0; i < 3; ++i) {
    AddVertex(object, static_cast<float>(i), 0, 0);
    SetLastVertexUV(object, 0.25f, 0.75f);
  }
  AddFace(object, 0, 1, 2, 1);
  // A first transform with other values must not leak into the second: it starts from the base.
  ApplyTextureTransform(object, 7, 7, 9, 9, false, true, true);
  ApplyTextureTransform(object, c.repeat0, c.repeat1, c.offset0, c.offset1, c.noSwap, c.mirror0, c.mirror1);
  EXPECT_FLOAT_EQ(object.vertices[1].u, c.u);
  EXPECT_FLOAT_EQ(object.vertices[1].v, c.v);
  EXPECT_FLOAT_EQ(object.faces[0].uv[2].u, c.u);
  EXPECT_FLOAT_EQ(object.faces[0].uv[2].v, c.v);
  // Compared exactly, since neither transform may write to the base values.
  EXPECT_EQ(object.vertices[1].baseU, 0.25f);
  EXPECT_EQ(object.faces[0].baseUV[2].v, 0.75f);
}

INSTANTIATE_TEST_SUITE_P(Table, TextureTransform, testing::ValuesIn(kTransformCases),
                         [](const testing::TestParamInfo<TransformCase>& info) { return std::string(info.param.name); });

TEST(TextureTransformExact, ZeroRepeatWithFullOffsetIsExactlyOne) {
  SceneObject object = test::MakeObject(0, 1);
  AddVertex(object, 0, 0, 0);
  SetLastVertexUV(object, 0.3f, 0.9f);
  ApplyTextureTransform(object, 0, 1, 255, 0, false, false, false);
  // The table's EXPECT_FLOAT_EQ tolerates a few units in the last place; here 0.9 * 0 + 255 / 255
  // has to be exactly 1.
  EXPECT_EQ(object.vertices[0].u, 1.0f);
  FreeMesh(object);
}

}  // namespace
}  // namespace vantoris
