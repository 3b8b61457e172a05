// The primitive operations every generator and modifier builds meshes with, and the two finishing
// steps the loader runs on every generated object (texture-coordinate transform, normals).
#pragma once

#include "model/scene.h"

namespace vantoris {

void AddVertex(SceneObject& object, float x, float y, float z);
void SetLastVertexUV(SceneObject& object, float u, float v);
void AddFace(SceneObject& object, int a, int b, int c, int shading);
void SetLastFaceUV(SceneObject& object, MeshUV uv0, MeshUV uv1, MeshUV uv2);
void ComputeNormals(SceneObject& object);
void ApplyTextureTransform(SceneObject& object, int repeat0, int repeat1, int offset0, int offset1,
                           bool noSwap, bool mirror0, bool mirror1);

}  // namespace vantoris
