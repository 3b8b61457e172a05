#include "mesh/edges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mesh/array_growth.h"

namespace vantoris {
namespace {

constexpr int32_t kEmptySlot = -1;

uint32_t PairHash(int a, int b) {
  const uint32_t lo = static_cast<uint32_t>(std::min(a, b));
  const uint32_t hi = static_cast<uint32_t>(std::max(a, b));
  uint32_t h = lo * 0x9E3779B1u ^ (hi + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

bool EdgeJoins(const MeshEdge& edge, int a, int b) {
  return (edge.vertexIndex[0] == a && edge.vertexIndex[1] == b) ||
         (edge.vertexIndex[0] == b && edge.vertexIndex[1] == a);
}

// The first empty slot on the probe sequence of pair {a, b}.
uint32_t FreeSlot(const SceneObject& object, int a, int b) {
  const uint32_t mask = static_cast<uint32_t>(object.edgeHashCapacity) - 1;
  uint32_t slot = PairHash(a, b) & mask;
  while (object.edgeHash[slot] != kEmptySlot) slot = (slot + 1) & mask;
  return slot;
}

// Gives the table at least `wanted` slots (a power of two), marks every slot empty and re-enters
// the edges made so far.
void RehashEdges(SceneObject& object, int64_t wanted) {
  if (wanted > INT32_MAX) OutOfMemory();
  if (object.edgeHashCapacity < wanted) {
    std::free(object.edgeHash);
    object.edgeHash = static_cast<int32_t*>(std::malloc(static_cast<size_t>(wanted) * sizeof(int32_t)));
    if (object.edgeHash == nullptr) OutOfMemory();
    object.edgeHashCapacity = static_cast<int32_t>(wanted);
  }
  std::fill(object.edgeHash, object.edgeHash + object.edgeHashCapacity, kEmptySlot);
  for (int32_t e = 0; e < object.edgeCount; ++e) {
    object.edgeHash[FreeSlot(object, object.edges[e].vertexIndex[0], object.edges[e].vertexIndex[1])] = e;
  }
}

// Sizes the empty table at no more than half full for the edges a closed mesh has (three for every
// two faces); AddEdge doubles it if a mesh has more.
void ResetEdgeHash(SceneObject& object) {
  const int64_t expected = 3 * static_cast<int64_t>(object.faceCount) / 2;
  int64_t wanted = 16;
  while (wanted < 2 * expected) wanted *= 2;
  RehashEdges(object, wanted);
}

void AppendIncidentEdge(MeshVertex& vertex, int32_t edge) {
  vertex.edgeIds = ReserveOneMore(vertex.edgeIds, vertex.edgeIdCount, vertex.edgeIdCapacity);
  vertex.edgeIds[vertex.edgeIdCount++] = edge;
}

// Returns the index of edge {a, b}, appending (a, b) in that order when the table lacks it.
int AddEdge(SceneObject& object, int a, int b) {
  const uint32_t mask = static_cast<uint32_t>(object.edgeHashCapacity) - 1;
  uint32_t slot = PairHash(a, b) & mask;
  while (object.edgeHash[slot] != kEmptySlot) {
    const int32_t existing = object.edgeHash[slot];
    if (EdgeJoins(object.edges[existing], a, b)) return existing;
    slot = (slot + 1) & mask;
  }
  if (2 * (static_cast<int64_t>(object.edgeCount) + 1) > object.edgeHashCapacity) {
    RehashEdges(object, 2 * static_cast<int64_t>(object.edgeHashCapacity));
    slot = FreeSlot(object, a, b);
  }
  object.edges = ReserveOneMore(object.edges, object.edgeCount, object.edgeCapacity);
  const int32_t index = object.edgeCount++;
  object.edges[index].vertexIndex[0] = a;
  object.edges[index].vertexIndex[1] = b;
  object.edgeHash[slot] = index;
  // A fresh index cannot be in either list yet; only a degenerate edge (a == a) would repeat it.
  AppendIncidentEdge(object.vertices[a], index);
  if (b != a) AppendIncidentEdge(object.vertices[b], index);
  return index;
}

// Puts a vertex's incident edges in rotational order about its normal, starting at the edge made
// first. The selection sort's tie rule (last of equal minima) fixes the order of coincident
// neighbours, which the subdivision stencils depend on. `angles` is scratch room of
// `angleCapacity` floats, grown here when a vertex has more edges.
void OrderIncidentEdges(SceneObject& object, int vertexIndex, float*& angles, int32_t& angleCapacity) {
  MeshVertex& vertex = object.vertices[vertexIndex];
  const int valence = vertex.edgeIdCount;
  if (valence <= 2) return;
  const Vec3 p = vertex.position;
  const Vec3 n = vertex.normal;
  angles = ReserveAtLeast(angles, 0, angleCapacity, valence);
  angles[0] = 0.0f;
  Vec3 first{};
  for (int k = 0; k < valence; ++k) {
    const Vec3 d = SubVec3(object.vertices[OtherEnd(object, vertexIndex, vertex.edgeIds[k])].position, p);
    const Vec3 r = NormalizeVec3(SubVec3(d, ScaleVec3(n, DotVec3(d, n))));
    if (k == 0) {
      first = r;
      continue;
    }
    const double cosine = std::clamp(static_cast<double>(DotVec3(r, first)), -1.0, 1.0);
    const double theta = std::acos(cosine) * 57.29578;
    const bool sameTurn = DotVec3(CrossVec3(r, first), n) >= 0.0f;
    angles[k] = static_cast<float>(sameTurn ? theta : 360.0 - theta);
  }
  for (int k = 0; k < valence; ++k) {
    int best = k;
    for (int m = k + 1; m < valence; ++m) {
      if (angles[m] <= angles[best]) best = m;
    }
    std::swap(angles[k], angles[best]);
    std::swap(vertex.edgeIds[k], vertex.edgeIds[best]);
  }
}

}  // namespace

void BuildEdges(SceneObject& object) {
  object.edgeCount = 0;
  for (int i = 0; i < object.vertexCount; ++i) object.vertices[i].edgeIdCount = 0;
  ResetEdgeHash(object);
  // Room for the edges of a closed mesh (three for every two faces) at once; a mesh with more
  // grows the array as usual.
  object.edges = ReserveAtLeast(object.edges, 0, object.edgeCapacity, 3 * int64_t{object.faceCount} / 2);
  for (int f = 0; f < object.faceCount; ++f) {
    MeshFace& face = object.faces[f];
    const int c0 = face.vertexIndex[0], c1 = face.vertexIndex[1], c2 = face.vertexIndex[2];
    face.edgeIds[0] = AddEdge(object, c0, c1);
    face.edgeIds[1] = AddEdge(object, c0, c2);
    face.edgeIds[2] = AddEdge(object, c1, c2);
  }
  float* angles = nullptr;
  int32_t angleCapacity = 0;
  for (int i = 0; i < object.vertexCount; ++i) OrderIncidentEdges(object, i, angles, angleCapacity);
  std::free(angles);
}

int FindEdge(const SceneObject& object, int a, int b) {
  if (object.edgeHash == nullptr || object.edgeHashCapacity == 0) return -1;
  const uint32_t mask = static_cast<uint32_t>(object.edgeHashCapacity) - 1;
  for (uint32_t slot = PairHash(a, b) & mask; object.edgeHash[slot] != kEmptySlot; slot = (slot + 1) & mask) {
    const int32_t edge = object.edgeHash[slot];
    if (edge < object.edgeCount && EdgeJoins(object.edges[edge], a, b)) return edge;
  }
  return -1;
}

int OtherEnd(const SceneObject& object, int vertex, int edge) {
  const MeshEdge& e = object.edges[edge];
  return e.vertexIndex[0] == vertex ? e.vertexIndex[1] : e.vertexIndex[0];
}

}  // namespace vantoris
