#include "mesh/generators.h"

#include "mesh/generator_steps.h"
#include "mesh/mesh_build.h"

namespace vantoris {

void GenerateMesh(SceneObject& object, SceneObject* sceneObjects, int objectCount) {
  // Counts are unsigned bytes in the data; anything below zero is taken as none.
  int p[4];
  for (int k = 0; k < 4; ++k) p[k] = object.params[k];
  auto count = [](int value) { return value < 0 ? 0 : value; };
  switch (ObjectType(object.typeFlags)) {
    case 1: GenerateCube(object); break;
    case 3: GenerateSphere(object, count(p[0]), count(p[1])); break;
    case 4: GenerateDodecahedron(object); break;
    case 6: GenerateCylinder(object, count(p[0]), count(p[1]), p[2] != 0); break;
    case 7: GenerateCone(object, count(p[0]), p[1] != 0); break;
    case 8: GenerateIcosahedron(object); break;
    case 9: GenerateArc(object, count(p[0]), p[1]); break;
    case 10: GenerateSweep(object, sceneObjects, objectCount, p[0], p[1]); break;
    case 11: GenerateLine(object, count(p[0])); break;
    case 12: GenerateGrid(object, count(p[0]), count(p[1])); break;
    case 15: GenerateMerge(object, sceneObjects, objectCount); break;
    default: break;
  }
  ComputeNormals(object);
}

}  // namespace vantoris
