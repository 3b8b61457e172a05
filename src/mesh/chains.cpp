// Point chains (arc, line), the sweep that skins one chain moved along another, and the merge that
// bakes other objects' meshes into one. Sources are looked up among the objects read so far, which
// may include the object being built: counts are taken before anything is appended, and elements
// are read afresh after every append, because the source may be the object whose arrays move.
#include <cmath>

#include "model/production.h"
#include "mesh/generator_steps.h"
#include "mesh/mesh_build.h"

namespace vantoris {
namespace {

constexpr int kSmooth = 2;

// k / n; with no segments every point of the chain falls on its start.
double ChainFraction(int k, int n) { return n == 0 ? 0.0 : static_cast<double>(k) / n; }

SceneObject* FindSource(SceneObject* sceneObjects, int objectCount, int id) {
  return sceneObjects == nullptr ? nullptr : FindObject(sceneObjects, objectCount, id);
}

}  // namespace

// N + 3 points on a circle of radius 0.5 in y = 0; points 0 ... N span the angle, the outer two
// only give a sweep its end tangents.
void GenerateArc(SceneObject& object, int segments, int angleDegrees) {
  for (int k = -1; k <= segments + 1; ++k) {
    const double angle = ChainFraction(k, segments) * angleDegrees * kDegreesToRadians;
    AddVertex(object, 0.5f * static_cast<float>(std::sin(angle)), 0.0f, 0.5f * static_cast<float>(std::cos(angle)));
  }
}

// N + 3 points along z; points 0 ... N run from -0.5 to 0.5.
void GenerateLine(SceneObject& object, int segments) {
  for (int k = -1; k <= segments + 1; ++k) {
    AddVertex(object, 0.0f, 0.0f, static_cast<float>(ChainFraction(k, segments)) - 0.5f);
  }
}

void GenerateSweep(SceneObject& object, SceneObject* sceneObjects, int objectCount, int pathId, int profileId) {
  SceneObject* path = FindSource(sceneObjects, objectCount, pathId);
  SceneObject* profile = FindSource(sceneObjects, objectCount, profileId);
  if (path == nullptr || profile == nullptr) return;
  const int P = path->vertexCount;
  const int Q = profile->vertexCount;
  if (P < 3 || Q < 3) return;

  const Vec3 up = MakeVec3(0.0f, -1.0f, 0.0f);
  const float ringStep = P == 3 ? 0.0f : 1.0f / static_cast<float>(P - 3);
  const float pointStep = Q == 3 ? 0.0f : 1.0f / static_cast<float>(Q - 3);
  for (int i = 1; i <= P - 2; ++i) {
    Vec3 w[3];
    for (int d = 0; d < 3; ++d) {
      // Re-fetched each time: the path may be this object, whose array grows below.
      MeshVertex& point = path->vertices[i - 1 + d];
      point.transformed = TransformPoint(path->localMatrix, point.position);
      w[d] = point.transformed;
    }
    const Vec3 tangent = NormalizeVec3(AddVec3(NormalizeVec3(SubVec3(w[1], w[0])), NormalizeVec3(SubVec3(w[2], w[1]))));
    // Not normalised: a tangent along the y axis collapses the ring onto the path point.
    const Vec3 x = CrossVec3(up, tangent);
    const Vec3 y = CrossVec3(x, tangent);
    for (int j = 1; j <= Q - 2; ++j) {
      // The profile point in its own placement (only x and z are used); re-fetched, as the
      // profile may be this object too.
      const Vec3 p = TransformPoint(profile->localMatrix, profile->vertices[j].position);
      const Vec3 v = AddVec3(w[1], AddVec3(ScaleVec3(x, p.x), ScaleVec3(y, p.z)));
      AddVertex(object, v.x, v.y, v.z);
      SetLastVertexUV(object, (i - 1) * ringStep, (j - 1) * pointStep);
    }
  }
  const int C = Q - 2;
  for (int k = 1; k <= C - 1; ++k) {
    for (int r = 0; r <= P - 4; ++r) {
      const int m = r * C + k;
      AddFace(object, m, m - 1, m + C, kSmooth);
      AddFace(object, m + C, m - 1, m + C - 1, kSmooth);
    }
  }
}

void GenerateMerge(SceneObject& object, SceneObject* sceneObjects, int objectCount) {
  for (const IdNode* node = object.idList; node != nullptr; node = node->next) {
    SceneObject* source = FindSource(sceneObjects, objectCount, node->id);
    if (source == nullptr) continue;
    const int base = object.vertexCount;
    const Matrix4 placement = source->localMatrix;
    // A merge that names itself copies what it held before this member, not what it is appending;
    // each element is copied out before the append that may move its array.
    const int vertexTotal = source->vertexCount;
    const int faceTotal = source->faceCount;
    for (int i = 0; i < vertexTotal; ++i) {
      const MeshVertex from = source->vertices[i];
      const Vec3 p = TransformPoint(placement, from.position);
      AddVertex(object, p.x, p.y, p.z);
      SetLastVertexUV(object, from.u, from.v);
      MeshVertex& copy = object.vertices[object.vertexCount - 1];
      copy.transformed = from.transformed;
      copy.normal = from.normal;
    }
    for (int f = 0; f < faceTotal; ++f) {
      const MeshFace from = source->faces[f];
      AddFace(object, from.vertexIndex[0] + base, from.vertexIndex[1] + base, from.vertexIndex[2] + base, from.shading);
      SetLastFaceUV(object, from.uv[0], from.uv[1], from.uv[2]);
      MeshFace& copy = object.faces[object.faceCount - 1];
      copy.normal = from.normal;
      for (int k = 0; k < 4; ++k) copy.color[k] = from.color[k];
      copy.texture = from.texture;
      copy.texture2 = from.texture2;
    }
  }
}

}  // namespace vantoris
