// Scenes, their lights and their objects as the loader builds them and the renderer draws them.
// Records are plain data (model/production.h): objects are stored by value in one growing array per
// scene and moved bytewise when it grows, so every field is a plain value or a raw pointer to
// blocks the owning Production releases.
#pragma once

#include <cstdint>

#include "model/track.h"
#include "math/matrix4.h"
#include "model/mesh.h"
#include "model/object_types.h"

namespace vantoris {

struct IdNode {
  int16_t id;
  IdNode* next;
};

// typeFlags: bits 0..7 the type code (model/object_types.h), the rest flags.
constexpr uint32_t kFlagFlipNormals = 1u << 8;  // type 104: the map's no-wrap flag
constexpr uint32_t kFlagTextured = 1u << 10;
constexpr uint32_t kFlagColorR = 1u << 11;
constexpr uint32_t kFlagColorG = 1u << 12;
constexpr uint32_t kFlagColorB = 1u << 13;
constexpr uint32_t kFlagColorA = 1u << 14;
constexpr uint32_t kFlagSkipByte = 1u << 15;
constexpr uint32_t kFlagChannelShift = 16;  // type 104: bits 16, 17 the map channel
constexpr uint32_t kFlagTexture2 = 1u << 18;
constexpr uint32_t kFlagRepeat0 = 1u << 19;
constexpr uint32_t kFlagRepeat1 = 1u << 20;
constexpr uint32_t kFlagOffset0 = 1u << 21;
constexpr uint32_t kFlagOffset1 = 1u << 22;
constexpr uint32_t kFlagTexNoSwap = 1u << 28;
constexpr uint32_t kFlagTexMirror0 = 1u << 29;
constexpr uint32_t kFlagTexMirror1 = 1u << 30;

inline int ObjectType(uint32_t typeFlags) { return static_cast<int>(typeFlags & 0xFF); }

struct SceneObject {
  uint32_t typeFlags;
  int id;
  int parentId;  // -1 for a root
  uint8_t textureId;
  uint8_t texture2Id;  // type 104: the deformation mode
  float color[4];
  uint8_t texRepeat0, texRepeat1;
  uint8_t texOffset0, texOffset1;
  int params[4];
  // The merge's member list (type 15) or a modifier's target list (types 100..104). Kept here
  // rather than in params because a pointer does not fit an int.
  IdNode* idList;
  Matrix4 localMatrix;
  Matrix4 animMatrix;
  Matrix4 savedMatrix;
  float drawMatrix[16];  // OpenGL order: the transpose of the matrix the object is drawn with

  MeshVertex* vertices;
  int32_t vertexCapacity;
  int32_t vertexCount;
  MeshFace* faces;
  float animPosition[3];
  float animAxis[3];
  float animAngle;
  float animScale[3];
  ObjectAnim* anims;
  int32_t faceCapacity;
  int32_t faceCount;
  uint32_t solidList, additiveList, sphereMapList;
  int32_t edgeCount;
  int32_t edgeCapacity;
  MeshEdge* edges;
  // FindEdge's lookup table over the edges above: open addressing, slots hold an edge index or -1.
  // Built with the edge table by BuildEdges and released by FreeMesh.
  int32_t edgeHashCapacity;
  int32_t* edgeHash;
};

struct Light {
  int glLight;  // GL_LIGHT0 + slot, 0 for slot 7
  uint8_t enabled;
  float ambient[4];
  float diffuse[4];  // also the specular colour
  float position[4];  // w = 0 directional
  float spotDirection[3];
  float spotExponent;
  float spotCutoff;
  float constantAttenuation, linearAttenuation, quadraticAttenuation;
};

constexpr int kLightSlots = 8;

// The show keeps one animation flag per scene id below this; larger ids are refused.
constexpr int kSceneIdLimit = 50;

struct Scene {
  SceneObject* objects;
  int id;
  Light lights[kLightSlots];
  uint8_t fogEnabled;
  float fogColor[3];
  float fogDensity;
  int objectCapacity, objectCount;
  AnimNode* animNodes;
  Scene* next;
};

// Copies the matrix into localMatrix and its transpose into drawMatrix.
void SetObjectMatrix(SceneObject& object, const Matrix4& matrix);

// Releases the object's vertex, face, edge and incident-edge arrays.
void FreeMesh(SceneObject& object);

}  // namespace vantoris
