/*
 * Appends vertices and faces to an object's growing arrays, then derives normals and final texture
 * coordinates from them. A vertex is added first and may then be given coordinates, which a later
 * face copies for its corners unless it is given its own. Base coordinates are kept beside the
 * working ones, so the texture transform starts from the same values each time. Normals depend on
 * positions and winding, so they are computed once the faces are in place.
 */
#include "mesh/mesh_build.h"

#include <cstdlib>

#include "mesh/array_growth.h"

namespace vantoris {

void AddVertex(SceneObject& object, float x, float y, float z) {
  // Growing may move the array, so the reference is taken only after the reserve.
  object.vertices = ReserveOneMore(object.vertices, object.vertexCount, object.vertexCapacity);
  MeshVertex& vertex = object.vertices[object.vertexCount++];
  const Vec3 p = MakeVec3(x, y, z);
  vertex.transformed = p;
  vertex.position = p;
  vertex.sourcePosition = p;
}

// Base and working coordinates start out equal; a vertex must already have been added.
void SetLastVertexUV(SceneObject& object, float u, float v) {
  MeshVertex& vertex = object.vertices[object.vertexCount - 1];
  vertex.baseU = vertex.u = u;
  vertex.baseV = vertex.v = v;
}

void AddFace(SceneObject& object, int a, int b, int c, int shading) {
  object.faces = ReserveOneMore(object.faces, object.faceCount, object.faceCapacity);
  MeshFace& face = object.faces[object.faceCount++];
  const int corners[3] = {a, b, c};
  for (int k = 0; k < 3; ++k) {
    face.vertexIndex[k] = corners[k];
    // The corners must already exist, and their coordinates are copied now: a later
    // SetLastVertexUV does not reach this face.
    const MeshVertex& vertex = object.vertices[corners[k]];
    face.uv[k] = face.baseUV[k] = MeshUV{vertex.u, vertex.v};
    face.color[k] = 1.0f;
  }
  face.color[3] = 1.0f;
  face.shading = shading;
}

void SetLastFaceUV(SceneObject& object, MeshUV uv0, MeshUV uv1, MeshUV uv2) {
  MeshFace& face = object.faces[object.faceCount - 1];
  face.uv[0] = face.baseUV[0] = uv0;
  face.uv[1] = face.baseUV[1] = uv1;
  face.uv[2] = face.baseUV[2] = uv2;
}

void ComputeNormals(SceneObject& object) {
  const bool flip = (object.typeFlags & kFlagFlipNormals) != 0;
  // The sums start from zero because this also runs again on meshes that already have normals, as
  // after smoothing.
  for (int i = 0; i < object.vertexCount; ++i) object.vertices[i].normal = MakeVec3(0, 0, 0);
  // Face normals only read positions, so each can be added to its corners as soon as it is made:
  // the vertex sums still collect the faces in face order (area-weighted).
  for (int f = 0; f < object.faceCount; ++f) {
    MeshFace& face = object.faces[f];
    MeshVertex& v0 = object.vertices[face.vertexIndex[0]];
    MeshVertex& v1 = object.vertices[face.vertexIndex[1]];
    MeshVertex& v2 = object.vertices[face.vertexIndex[2]];
    // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,-1): the normal points to the side from which
    // the corners run clockwise.
    Vec3 normal = CrossVec3(SubVec3(v2.sourcePosition, v0.sourcePosition), SubVec3(v1.sourcePosition, v0.sourcePosition));
    if (flip) normal = ScaleVec3(normal, -1.0f);
    face.normal = normal;
    v0.normal = AddVec3(v0.normal, normal);
    v1.normal = AddVec3(v1.normal, normal);
    v2.normal = AddVec3(v2.normal, normal);
  }
  for (int i = 0; i < object.vertexCount; ++i) {
    object.vertices[i].normal = NormalizeVec3(object.vertices[i].normal);
  }
}

namespace {

struct TextureTransform {
  int repeat0, repeat1;
  float offset0, offset1;
  bool noSwap, mirror0, mirror1;

  // (u, v) from the generator's pair: v follows repeat0/offset0/mirror0, u the others; the final
  // pair is swapped unless noSwap.
  void Apply(float baseU, float baseV, float& u, float& v) const {
    // Mirroring comes after repeat and offset: baseV 0.25 with repeat0 2 and offset0 0.2 gives
    // 0.7, mirrored 0.3, which ends up in u unless noSwap is set.
    float newV = static_cast<float>(repeat0) * baseV + offset0;
    float newU = static_cast<float>(repeat1) * baseU + offset1;
    if (mirror0) newV = 1.0f - newV;
    if (mirror1) newU = 1.0f - newU;
    if (noSwap) {
      u = newU;
      v = newV;
    } else {
      u = newV;
      v = newU;
    }
  }
};

}  // namespace

void ApplyTextureTransform(SceneObject& object, int repeat0, int repeat1, int offset0, int offset1,
                           bool noSwap, bool mirror0, bool mirror1) {
  const TextureTransform transform{repeat0,
                                   repeat1,
                                   static_cast<float>(offset0) / 255.0f,
                                   static_cast<float>(offset1) / 255.0f,
                                   noSwap,
                                   mirror0,
                                   mirror1};
  for (int i = 0; i < object.vertexCount; ++i) {
    MeshVertex& vertex = object.vertices[i];
    transform.Apply(vertex.baseU, vertex.baseV, vertex.u, vertex.v);
  }
  // Faces hold their own corner coordinates, so transforming the vertices alone would leave these
  // unchanged.
  for (int f = 0; f < object.faceCount; ++f) {
    MeshFace& face = object.faces[f];
    for (int k = 0; k < 3; ++k) transform.Apply(face.baseUV[k].u, face.baseUV[k].v, face.uv[k].u, face.uv[k].v);
  }
}

}  // namespace vantoris
