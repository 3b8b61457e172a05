#include "mesh/subdivide.h"

#include <cmath>

#include "mesh/array_growth.h"
#include "mesh/edges.h"
#include "mesh/mesh_build.h"

namespace vantoris {
namespace {

constexpr float kFiveTwelfths = 0.41666666f;
constexpr float kMinusOneTwelfth = -0.083333336f;
constexpr double kTwoPi = 6.283185308;
constexpr double kFourPi = 12.566370616;

Vec3 PositionOf(const SceneObject& object, int vertex) { return object.vertices[vertex].position; }

// Accumulates weight x position into sum, in the order the terms are listed.
void AddWeighted(Vec3& sum, float weight, const Vec3& p) { sum = AddVec3(sum, ScaleVec3(p, weight)); }

// The butterfly contribution of one end v of edge e, reading v's neighbours in ring order from e.
Vec3 HalfStencil(const SceneObject& object, int v, int e, bool wings) {
  const MeshVertex& vertex = object.vertices[v];
  const int n = vertex.edgeIdCount;
  int s = 0;
  while (s < n && vertex.edgeIds[s] != e) ++s;
  auto neighbour = [&](int k) { return PositionOf(object, OtherEnd(object, v, vertex.edgeIds[(s + k) % n])); };
  const Vec3 pv = vertex.position;
  Vec3 sum = MakeVec3(0, 0, 0);
  switch (n) {
    case 2:
      AddWeighted(sum, 0.5f, pv);
      AddWeighted(sum, 0.5f, neighbour(0));
      break;
    case 3:
      AddWeighted(sum, 0.75f, pv);
      AddWeighted(sum, kFiveTwelfths, neighbour(0));
      AddWeighted(sum, kMinusOneTwelfth, neighbour(1));
      AddWeighted(sum, kMinusOneTwelfth, neighbour(2));
      break;
    case 4:
      AddWeighted(sum, 0.75f, pv);
      AddWeighted(sum, 0.375f, neighbour(0));
      AddWeighted(sum, -0.125f, neighbour(2));
      break;
    case 6:
      AddWeighted(sum, 0.5f, neighbour(0));
      AddWeighted(sum, -0.0625f, neighbour(2));
      AddWeighted(sum, -0.0625f, neighbour(4));
      if (wings) {
        AddWeighted(sum, 0.125f, neighbour(1));
        AddWeighted(sum, 0.125f, neighbour(5));
      }
      break;
    default:
      AddWeighted(sum, 0.75f, pv);
      for (int k = 0; k < n; ++k) {
        const double weight = (std::cos(kTwoPi * k / n) + 0.5 * std::cos(kFourPi * k / n) + 0.25) / n;
        AddWeighted(sum, static_cast<float>(weight), neighbour(k));
      }
      break;
  }
  return sum;
}

MeshUV Average(MeshUV a, MeshUV b) { return MeshUV{(a.u + b.u) / 2, (a.v + b.v) / 2}; }

// Appends one of the three new faces of a split: its corners and their coordinates, and the split
// face's colour, textures and shading; normal and edges are left for the next pass to compute. The
// corners' coordinates are given, so the vertices need not be read as AddFace would.
void AppendSplitFace(SceneObject& object, const MeshFace& from, int a, int b, int c, MeshUV uva, MeshUV uvb,
                     MeshUV uvc) {
  object.faces = ReserveOneMore(object.faces, object.faceCount, object.faceCapacity);
  MeshFace& face = object.faces[object.faceCount++];
  const int corners[3] = {a, b, c};
  const MeshUV uv[3] = {uva, uvb, uvc};
  for (int k = 0; k < 3; ++k) {
    face.vertexIndex[k] = corners[k];
    face.uv[k] = face.baseUV[k] = uv[k];
  }
  for (int k = 0; k < 4; ++k) face.color[k] = from.color[k];
  face.shading = from.shading;
  face.texture = from.texture;
  face.texture2 = from.texture2;
}

}  // namespace

Vec3 EdgePoint(const SceneObject& object, int edge) {
  const int a = object.edges[edge].vertexIndex[0];
  const int b = object.edges[edge].vertexIndex[1];
  const bool regularA = object.vertices[a].edgeIdCount == 6;
  const bool regularB = object.vertices[b].edgeIdCount == 6;
  if (regularA && regularB) return AddVec3(HalfStencil(object, a, edge, false), HalfStencil(object, b, edge, true));
  if (!regularA && regularB) return HalfStencil(object, a, edge, false);
  if (regularA && !regularB) return HalfStencil(object, b, edge, false);
  return AddVec3(ScaleVec3(HalfStencil(object, a, edge, false), 0.5f),
                 ScaleVec3(HalfStencil(object, b, edge, false), 0.5f));
}

void Subdivide(SceneObject& object, bool linear) {
  BuildEdges(object);
  const int edgeTotal = object.edgeCount;
  const int faceTotal = object.faceCount;
  // One new vertex per edge and three new faces per face: room for all of them at once.
  object.vertices = ReserveAtLeast(object.vertices, object.vertexCount, object.vertexCapacity,
                                   int64_t{object.vertexCount} + edgeTotal);
  object.faces = ReserveAtLeast(object.faces, object.faceCount, object.faceCapacity, 4 * int64_t{faceTotal});

  // New vertices are made last edge first, so edge e's vertex is edgeVertex(e); the stencils read
  // only vertices that existed before.
  const int lastEdgeVertex = object.vertexCount + edgeTotal - 1;
  auto edgeVertex = [lastEdgeVertex](int e) { return lastEdgeVertex - e; };
  for (int e = edgeTotal - 1; e >= 0; --e) {
    const int a = object.edges[e].vertexIndex[0];
    const int b = object.edges[e].vertexIndex[1];
    const Vec3 p = linear ? AddVec3(ScaleVec3(PositionOf(object, a), 0.5f), ScaleVec3(PositionOf(object, b), 0.5f))
                          : EdgePoint(object, e);
    const float u = (object.vertices[a].u + object.vertices[b].u) / 2;
    const float v = (object.vertices[a].v + object.vertices[b].v) / 2;
    AddVertex(object, p.x, p.y, p.z);
    SetLastVertexUV(object, u, v);
  }

  for (int f = faceTotal - 1; f >= 0; --f) {
    MeshFace& face = object.faces[f];
    const int b = face.vertexIndex[1], c = face.vertexIndex[2];
    const int mab = edgeVertex(face.edgeIds[0]);
    const int mac = edgeVertex(face.edgeIds[1]);
    const int mbc = edgeVertex(face.edgeIds[2]);
    const MeshUV uva = face.uv[0], uvb = face.uv[1], uvc = face.uv[2];
    const MeshUV uvab = Average(uva, uvb), uvac = Average(uva, uvc), uvbc = Average(uvb, uvc);

    face.vertexIndex[1] = mab;
    face.vertexIndex[2] = mac;
    face.uv[1] = face.baseUV[1] = uvab;
    face.uv[2] = face.baseUV[2] = uvac;
    if (!linear) face.shading = 2;
    const MeshFace split = face;  // appending may move the face array

    AppendSplitFace(object, split, mab, b, mbc, uvab, uvb, uvbc);
    AppendSplitFace(object, split, mac, mbc, c, uvac, uvbc, uvc);
    AppendSplitFace(object, split, mac, mab, mbc, uvac, uvab, uvbc);
  }

  ComputeNormals(object);
  SetObjectMatrix(object, object.localMatrix);
}

}  // namespace vantoris
