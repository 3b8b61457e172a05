// Cube, dodecahedron and icosahedron, stored as signed bytes and scaled when built. The winding of
// the face tables makes every face normal point away from the centre.
#include <cstdint>
#include <span>

#include "mesh/generator_steps.h"
#include "mesh/mesh_build.h"

namespace vantoris {
namespace {

struct SolidTable {
  std::span<const int8_t> vertices;  // x, y, z triples
  std::span<const int8_t> faces;     // vertex index triples
  float scale;
};

constexpr int8_t kCubeVertices[] = {
    -5, -5, -5, 5, -5, -5, 5, 5, -5, -5, 5, -5, 0, 0, -5, 5, -5, 5, 5, 5, 5,
    5,  0,  0,  -5, 5, 5, -5, -5, 5, 0, 0, 5, -5, 0, 0, 0, -5, 0, 0, 5, 0,
};
constexpr int8_t kCubeVertexUV[] = {0, 0, 10, 0, 10, 10, 0, 10, 5, 5, 0, 0, 0, 10,
                                    5, 5, 10, 0, 10, 10, 5, 5, 5, 5, 5, 5, 5, 5};
// Four triangles per side, the last index of each being the side's centre.
constexpr int8_t kCubeFaces[] = {
    0, 1, 4,  1, 2, 4,  2, 3, 4,  3, 0, 4,  1, 5, 7,  5, 6, 7,  6, 2, 7,   2, 1, 7,
    5, 9, 10, 9, 8, 10, 8, 6, 10, 6, 5, 10, 9, 0, 11, 0, 3, 11, 3, 8, 11,  8, 9, 11,
    9, 5, 12, 5, 1, 12, 1, 0, 12, 0, 9, 12, 3, 2, 13, 2, 6, 13, 6, 8, 13,  8, 3, 13,
};
// Corner coordinates of the four triangles of every side (the same for all six).
constexpr MeshUV kCubeSideUV[4][3] = {{{0, 0}, {1, 0}, {0.5f, 0.5f}},
                                      {{1, 0}, {1, 1}, {0.5f, 0.5f}},
                                      {{1, 1}, {0, 1}, {0.5f, 0.5f}},
                                      {{0, 1}, {0, 0}, {0.5f, 0.5f}}};

constexpr int8_t kDodecahedronVertices[] = {
    35,  0,   93,  -35, 0,   93,  57,  57,  57,  0,   93,  35,  -57, 57,  57,  -57, -57, 57,  0,   -93,
    35,  57,  -57, 57,  93,  35,  0,   93,  -35, 0,   0,   -93, -35, 57,  -57, -57, 57,  57,  -57, 35,
    0,   -93, -57, -57, -57, -35, 0,   -93, 0,   93,  -35, -57, 57,  -57, -93, -35, 0,   -93, 35,  0,
};
constexpr int8_t kDodecahedronFaces[] = {
    2,  0,  3,  3,  0,  4,  4,  0,  1,  5,  1,  6,  6,  1,  7,  7,  1,  0,  9,  7,  8,  8,  7,  2,
    2,  7,  0,  6,  7,  10, 10, 7,  11, 11, 7,  9,  13, 11, 12, 12, 11, 8,  8,  11, 9,  10, 11, 14,
    14, 11, 15, 15, 11, 13, 17, 15, 16, 16, 15, 12, 12, 15, 13, 14, 15, 18, 18, 15, 19, 19, 15, 17,
    4,  19, 3,  3,  19, 16, 16, 19, 17, 18, 19, 5,  5,  19, 1,  1,  19, 4,  14, 18, 10, 10, 18, 6,
    6,  18, 5,  2,  3,  8,  8,  3,  12, 12, 3,  16,
};

constexpr int8_t kIcosahedronVertices[] = {
    0,   0,   117, 105, 0,   52, 32,  100, 52,  -85, 61,  52,  -85, -61, 52,   32, -100, 52,
    85,  61,  -52, -32, 100, -52, -105, 0,  -52, -32, -100, -52, 85,  -61, -52, 0,  0,    -117,
};
constexpr int8_t kIcosahedronFaces[] = {
    0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 1, 5,  1, 2, 6,  2, 3, 7,  3, 4, 8,  4, 5,  9,  5,  1, 10,
    4, 9, 8, 5, 10, 9, 1, 6, 10, 2, 7, 6, 3, 8, 7, 6, 7, 11, 7, 8, 11, 8, 9, 11, 9, 10, 11, 10, 6, 11,
};

// Appends the table's vertices, then its faces, all flat. perVertexUV and perSideUV are only
// given for the cube.
void BuildSolid(SceneObject& object, const SolidTable& table, const int8_t* perVertexUV,
                const MeshUV (*perSideUV)[3]) {
  for (size_t i = 0; i + 2 < table.vertices.size(); i += 3) {
    AddVertex(object, table.vertices[i] * table.scale, table.vertices[i + 1] * table.scale,
              table.vertices[i + 2] * table.scale);
    if (perVertexUV != nullptr) {
      const size_t vertex = i / 3;
      SetLastVertexUV(object, perVertexUV[2 * vertex] * 0.1f, perVertexUV[2 * vertex + 1] * 0.1f);
    }
  }
  for (size_t i = 0; i + 2 < table.faces.size(); i += 3) {
    AddFace(object, table.faces[i], table.faces[i + 1], table.faces[i + 2], 1);
    if (perSideUV != nullptr) {
      const MeshUV* row = perSideUV[(i / 3) % 4];
      SetLastFaceUV(object, row[0], row[1], row[2]);
    }
  }
}

}  // namespace

void GenerateCube(SceneObject& object) {
  BuildSolid(object, {kCubeVertices, kCubeFaces, 0.1f}, kCubeVertexUV, kCubeSideUV);
}

void GenerateDodecahedron(SceneObject& object) {
  BuildSolid(object, {kDodecahedronVertices, kDodecahedronFaces, 0.01f}, nullptr, nullptr);
}

void GenerateIcosahedron(SceneObject& object) {
  BuildSolid(object, {kIcosahedronVertices, kIcosahedronFaces, 0.01f}, nullptr, nullptr);
}

}  // namespace vantoris
