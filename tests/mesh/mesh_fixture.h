// Small scenes for the mesh tests: objects built the way the loader builds them (generate, install
// the matrix, default texture transform unless a merge, normals), released at the end.
#pragma once

#include <cmath>
#include <deque>
#include <initializer_list>
#include <vector>

#include "model/scene.h"
#include "math/matrix4.h"
#include "mesh/generators.h"
#include "mesh/mesh_build.h"

namespace vantoris::test {

inline SceneObject MakeObject(int type, int id, std::initializer_list<int> params = {}) {
  SceneObject object{};
  object.typeFlags = static_cast<uint32_t>(type);
  object.id = id;
  object.parentId = -1;
  for (float& c : object.color) c = 1.0f;
  object.texRepeat0 = object.texRepeat1 = 1;
  int k = 0;
  for (int p : params) object.params[k++] = p;
  SetIdentity(object.localMatrix);
  return object;
}

class MeshScene {
 public:
  MeshScene() { objects_.reserve(64); }
  MeshScene(const MeshScene&) = delete;
  MeshScene& operator=(const MeshScene&) = delete;
  ~MeshScene() {
    for (SceneObject& object : objects_) FreeMesh(object);
  }

  // Appends the object and builds its mesh with the objects read so far (itself included).
  SceneObject& Add(SceneObject object, const Matrix4* matrix = nullptr, std::initializer_list<int> memberIds = {}) {
    if (matrix != nullptr) object.localMatrix = *matrix;
    if (memberIds.size() > 0) object.idList = MakeIdList(memberIds);
    objects_.push_back(object);
    SceneObject& added = objects_.back();
    GenerateMesh(added, objects_.data(), static_cast<int>(objects_.size()));
    SetObjectMatrix(added, added.localMatrix);
    if (ObjectType(added.typeFlags) != 15) ApplyTextureTransform(added, 1, 1, 0, 0, false, false, false);
    ComputeNormals(added);
    return added;
  }

  SceneObject& operator[](size_t index) { return objects_[index]; }

 private:
  // Stored the way the loader stores id lists: the last id of the data first.
  IdNode* MakeIdList(std::initializer_list<int> ids) {
    IdNode* head = nullptr;
    for (int id : ids) {
      nodes_.push_back(IdNode{static_cast<int16_t>(id), head});
      head = &nodes_.back();
    }
    return head;
  }

  std::vector<SceneObject> objects_;
  std::deque<IdNode> nodes_;
};

inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline Vec3 FaceCentre(const SceneObject& object, const MeshFace& face) {
  Vec3 sum = MakeVec3(0, 0, 0);
  for (int k = 0; k < 3; ++k) sum = AddVec3(sum, object.vertices[face.vertexIndex[k]].position);
  return ScaleVec3(sum, 1.0f / 3.0f);
}

}  // namespace vantoris::test
