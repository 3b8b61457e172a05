// The individual generators behind GenerateMesh, one per type code. Each only appends to the
// object's empty mesh; GenerateMesh picks one and computes the normals afterwards.
#pragma once

#include "model/scene.h"

namespace vantoris {

// Built-in solids from signed-byte tables (solid_tables.cpp).
void GenerateCube(SceneObject& object);
void GenerateDodecahedron(SceneObject& object);
void GenerateIcosahedron(SceneObject& object);

// Parametric surfaces (surfaces.cpp). Counts are the unsigned bytes the data gives.
void GenerateSphere(SceneObject& object, int rings, int segments);
void GenerateCylinder(SceneObject& object, int segments, int divisions, bool caps);
void GenerateCone(SceneObject& object, int segments, bool closed);
void GenerateGrid(SceneObject& object, int columns, int rows);

// Point chains, sweeps and merges (chains.cpp).
void GenerateArc(SceneObject& object, int segments, int angleDegrees);
void GenerateLine(SceneObject& object, int segments);
void GenerateSweep(SceneObject& object, SceneObject* sceneObjects, int objectCount, int pathId, int profileId);
void GenerateMerge(SceneObject& object, SceneObject* sceneObjects, int objectCount);

// Degrees to radians with the constant every generator shares.
constexpr double kDegreesToRadians = 0.017453292;

}  // namespace vantoris
