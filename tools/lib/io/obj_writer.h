// Finished meshes as Wavefront OBJ text, for looking at them in any modelling program.
//
// Each object becomes one "o" group: a "v" position and a "vn" normal per vertex, then per face
// three "vt" coordinates (the face's own corner coordinates, which may differ from the vertices'
// at seams) and an "f v/vt/vn" line. Smooth faces use the vertex normals; flat faces get one extra
// "vn" with their face normal, so a viewer shades them as the show does. OBJ indices run across
// the whole file, so the writer carries the totals from one object to the next.
#pragma once

#include <cstdint>
#include <string>

#include "model/scene.h"

namespace vantoris {

struct ObjWriter {
  std::string text;
  int64_t positions = 0;    // "v" lines so far
  int64_t coordinates = 0;  // "vt" lines so far
  int64_t normals = 0;      // "vn" lines so far
};

// Appends the object in object space, or in scene space (through its localMatrix) when asked.
void AppendObjObject(ObjWriter& writer, const SceneObject& object, const std::string& name, bool sceneSpace);

}  // namespace vantoris
