/*
 * Turns an object's type code into geometry: four parameters are copied out, one generator is
 * chosen to append vertices and faces, and normals are then computed from whatever it appended.
 */
#include "mesh/generators.h"

#include "mesh/generator_steps.h"
#include "mesh/mesh_build.h"

namespace vantoris {

void GenerateMesh(SceneObject& object, SceneObject* sceneObjects, int objectCount) {
  // Counts are unsigned bytes in the data; anything below zero is taken as none.
  int p[4];
  for (int k = 0; k < 4; ++k) p[k] = object.params[k];
  // Applied to counts alone: a parameter of -3 becomes 0 segments, while the arc's angle and the
  // sweep's two ids pass through unchanged and flags are only tested against zero.
  auto count = [](int value) { return value < 0 ? 0 : value; };
  switch (ObjectType(object.typeFlags)) {
    case kTypeCube: GenerateCube(object); break;
    case kTypeSphere: GenerateSphere(object, count(p[0]), count(p[1])); break;
    case kTypeDodecahedron: GenerateDodecahedron(object); break;
    case kTypeCylinder: GenerateCylinder(object, count(p[0]), count(p[1]), p[2] != 0); break;
    case kTypeCone: GenerateCone(object, count(p[0]), p[1] != 0); break;
    case kTypeIcosahedron: GenerateIcosahedron(object); break;
    case kTypeArc: GenerateArc(object, count(p[0]), p[1]); break;
    case kTypeSweep: GenerateSweep(object, sceneObjects, objectCount, p[0], p[1]); break;
    case kTypeLine: GenerateLine(object, count(p[0])); break;
    case kTypeGrid: GenerateGrid(object, count(p[0]), count(p[1])); break;
    case kTypeMerge: GenerateMerge(object, sceneObjects, objectCount); break;
    default: break;
  }
  ComputeNormals(object);
}

}  // namespace vantoris
