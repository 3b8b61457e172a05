/*
 * Appends one mesh to growing OBJ text, vertices first and then faces. AppendObjObject notes where
 * the object's numbers start, raises the writer's totals as lines are added, and builds the face
 * indices from both. Objects that share a file must therefore share one writer, and a total that
 * disagrees with the lines in the text would shift later references.
 */
#include "io/obj_writer.h"

#include <cstdio>

namespace vantoris {
namespace {

// Nine significant digits are enough to read a finite float back unchanged.
void AppendLine(std::string& text, const char* tag, float a, float b, float c) {
  char line[128];
  std::snprintf(line, sizeof line, "%s %.9g %.9g %.9g\n", tag, a, b, c);
  text += line;
}

// Normals follow the inverse transpose so that they stay perpendicular under uneven scaling; a
// matrix without an inverse falls back to its plain direction part.
struct NormalTransform {
  Matrix4 inverse;
  bool invertible;
  // Points at the matrix given to the constructor, which must outlive this object.
  const Matrix4* matrix;

  explicit NormalTransform(const Matrix4& m) : inverse{}, invertible(Determinant(m) != 0.0f), matrix(&m) {
    if (invertible) InvertMatrix(m, inverse);
  }
  Vec3 Apply(Vec3 n) const {
    if (!invertible) return NormalizeVec3(TransformDirection(*matrix, n));
    const Matrix4& i = inverse;
    // Swapping the two indices applies the transpose. With x scaled by 2, the normal (1, 1, 0)
    // becomes (0.5, 1, 0) before normalising, still perpendicular to the stretched edge (2, -1,
    // 0).
    return NormalizeVec3(MakeVec3(i(0, 0) * n.x + i(1, 0) * n.y + i(2, 0) * n.z,
                                  i(0, 1) * n.x + i(1, 1) * n.y + i(2, 1) * n.z,
                                  i(0, 2) * n.x + i(1, 2) * n.y + i(2, 2) * n.z));
  }
};

}  // namespace

void AppendObjObject(ObjWriter& writer, const SceneObject& object, const std::string& name, bool sceneSpace) {
  std::string& text = writer.text;
  text += "o " + name + "\n";
  const NormalTransform normalTransform(object.localMatrix);
  const int64_t firstPosition = writer.positions + 1;  // OBJ counts from 1
  const int64_t firstVertexNormal = writer.normals + 1;
  for (int i = 0; i < object.vertexCount; ++i) {
    const MeshVertex& vertex = object.vertices[i];
    const Vec3 p = sceneSpace ? TransformPoint(object.localMatrix, vertex.position) : vertex.position;
    AppendLine(text, "v", p.x, p.y, p.z);
  }
  for (int i = 0; i < object.vertexCount; ++i) {
    const Vec3 n = sceneSpace ? normalTransform.Apply(object.vertices[i].normal) : object.vertices[i].normal;
    AppendLine(text, "vn", n.x, n.y, n.z);
  }
  // Counted before the faces, so that face normals are numbered after the vertex normals: with 8
  // vertices in a fresh writer, the first flat face uses normal 9.
  writer.positions += object.vertexCount;
  writer.normals += object.vertexCount;

  for (int f = 0; f < object.faceCount; ++f) {
    const MeshFace& face = object.faces[f];
    const int64_t firstCoordinate = writer.coordinates + 1;
    for (int k = 0; k < 3; ++k) {
      char line[96];
      std::snprintf(line, sizeof line, "vt %.9g %.9g\n", face.uv[k].u, face.uv[k].v);
      text += line;
    }
    writer.coordinates += 3;
    // 0 can stand for no face normal because OBJ numbers start at 1.
    int64_t faceNormal = 0;
    if (face.shading != 2) {
      const Vec3 n = sceneSpace ? normalTransform.Apply(face.normal) : NormalizeVec3(face.normal);
      AppendLine(text, "vn", n.x, n.y, n.z);
      faceNormal = ++writer.normals;
    }
    text += "f";
    for (int k = 0; k < 3; ++k) {
      const int64_t position = firstPosition + face.vertexIndex[k];
      const int64_t normal = faceNormal != 0 ? faceNormal : firstVertexNormal + face.vertexIndex[k];
      char corner[80];
      std::snprintf(corner, sizeof corner, " %lld/%lld/%lld", static_cast<long long>(position),
                    static_cast<long long>(firstCoordinate + k), static_cast<long long>(normal));
      text += corner;
    }
    text += "\n";
  }
}

}  // namespace vantoris
