// Compiles each object's faces, once after loading, into three display lists: the opaque faces
// (alpha exactly 1), the translucent ones (drawn additively) and, for objects with a second
// texture, every face again for the sphere-mapped reflection pass. Texture binds are compiled only
// where the texture changes from one face to the next.
#pragma once

#include "model/scene.h"

namespace vantoris {

// Every object of every scene in the list.
void BuildDisplayLists(Scene* scenes);
void BuildObjectDisplayLists(SceneObject& object);
// Deletes the lists BuildDisplayLists made (the names become 0), for a program that loads another
// production on the same context; the show keeps its own to the end.
void ReleaseDisplayLists(Scene* scenes);

// The three corners of one triangle, between glBegin(GL_TRIANGLES) and glEnd.
void EmitFace(const SceneObject& object, const MeshFace& face);

}  // namespace vantoris
