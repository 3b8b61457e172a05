// Mesh records: vertices, triangles and the edge table the modifiers need. The arrays live in the
// owning SceneObject (vertices/vertexCapacity/vertexCount and so on) and grow to 2 x capacity + 20
// zero-filled elements when full; nothing is ever removed.
#pragma once

#include <cstdint>

#include "math/vec3.h"

namespace vantoris {

struct MeshVertex {
  Vec3 transformed;     // scratch position; the sweep writes path points carried through localMatrix
  Vec3 position;        // what is drawn
  Vec3 sourcePosition;  // what normals are computed from and the deformer reads
  Vec3 normal;          // unit normal or (0, 0, 0)
  float baseU, baseV;   // coordinates as the generator gave them
  float u, v;           // after ApplyTextureTransform
  int32_t edgeIdCount, edgeIdCapacity;
  int32_t* edgeIds;     // incident edges, in angular order after BuildEdges
};

struct MeshUV {
  float u, v;
};

struct MeshFace {
  int32_t vertexIndex[3];
  Vec3 normal;  // not normalised: its length is twice the triangle's area
  float color[4];
  MeshUV uv[3];
  MeshUV baseUV[3];
  int32_t shading;  // 1 flat (face normal), 2 smooth (vertex normals)
  uint32_t texture;
  uint32_t texture2;
  int32_t edgeIds[3];  // edges of the corner pairs (0,1), (0,2), (1,2)
};

struct MeshEdge {
  int32_t vertexIndex[2];
};

}  // namespace vantoris
