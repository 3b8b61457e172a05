/*
 * Turns mesh faces into OpenGL display lists and deletes them again. An object gets all three
 * lists even when no face belongs in one, so a drawing pass can call them without checking. The
 * compile helpers walk the faces in order and hand the chosen ones to EmitFace, breaking the
 * triangle batch where the texture state changes.
 */
#include "render/display_lists.h"

#include <GL/gl.h>

#include <initializer_list>

#include "render/render_state.h"

namespace vantoris {

namespace {

// Starting value of "the bound texture": equal to no texture name in use.
constexpr uint32_t kNoTexture = 256;
constexpr int kShadingFlat = 1;
constexpr int kShadingSmooth = 2;

enum class Alpha { kOpaque, kTranslucent };

void CompileSurfaceList(const SceneObject& object, GLuint list, Alpha which) {
  const bool textured = (object.typeFlags & kFlagTextured) != 0;
  glPushAttrib(kAllAttribBits);
  glNewList(list, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  uint32_t bound = kNoTexture;
  bool texturing = false;
  for (int i = 0; i < object.faceCount; ++i) {
    const MeshFace& face = object.faces[i];
    // The comparison is exact: an alpha of 0.999 already sends the face to the translucent list.
    const bool opaque = face.color[3] == 1.0f;
    if (opaque != (which == Alpha::kOpaque)) continue;
    // With textures 5, 0, 5 in a textured object, 5 is bound with texturing on, 0 is bound and
    // texturing is switched off below, and the second 5 differs from 0, so it is bound again and
    // texturing comes back on.
    if (textured && face.texture != bound) {
      bound = face.texture;
      texturing = true;
      // glEnable and glBindTexture are not allowed between glBegin and glEnd, so the batch is
      // closed around them.
      glEnd();
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, bound);
      glBegin(GL_TRIANGLES);
    }
    if (texturing && face.texture == 0) {
      glEnd();
      texturing = false;
      glDisable(GL_TEXTURE_2D);
      glBegin(GL_TRIANGLES);
    }
    EmitFace(object, face);
  }
  glEnd();
  glEndList();
  glPopAttrib();
}

void CompileSphereMapList(const SceneObject& object, GLuint list) {
  glPushAttrib(kAllAttribBits);
  glNewList(list, GL_COMPILE);
  uint32_t bound = kNoTexture;
  glBegin(GL_TRIANGLES);
  if (object.typeFlags & kFlagTexture2) {
    for (int i = 0; i < object.faceCount; ++i) {
      const MeshFace& face = object.faces[i];
      if (face.texture2 != bound) {
        bound = face.texture2;
        glEnd();
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, bound);
        glBegin(GL_TRIANGLES);
      }
      EmitFace(object, face);
    }
  }
  glEnd();
  glEndList();
  glPopAttrib();
}

}  // namespace

void EmitFace(const SceneObject& object, const MeshFace& face) {
  // A flat face sets one normal that stays current for its three corners; a smooth one sets a
  // normal before each glVertex3f, which uses the values current at that moment.
  if (face.shading == kShadingFlat) glNormal3f(face.normal.x, face.normal.y, face.normal.z);
  for (int k = 0; k < 3; ++k) {
    const MeshVertex& vertex = object.vertices[face.vertexIndex[k]];
    glTexCoord2f(face.uv[k].u, face.uv[k].v);
    if (face.shading == kShadingSmooth) glNormal3f(vertex.normal.x, vertex.normal.y, vertex.normal.z);
    glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
  }
}

// Existing names are overwritten, not deleted, so an object that already has lists must go through
// ReleaseDisplayLists first.
void BuildObjectDisplayLists(SceneObject& object) {
  object.solidList = glGenLists(1);
  object.additiveList = glGenLists(1);
  object.sphereMapList = glGenLists(1);
  CompileSurfaceList(object, object.solidList, Alpha::kOpaque);
  CompileSurfaceList(object, object.additiveList, Alpha::kTranslucent);
  CompileSphereMapList(object, object.sphereMapList);
}

void BuildDisplayLists(Scene* scenes) {
  for (Scene* scene = scenes; scene; scene = scene->next)
    for (int i = 0; i < scene->objectCount; ++i) BuildObjectDisplayLists(scene->objects[i]);
}

void ReleaseDisplayLists(Scene* scenes) {
  for (Scene* scene = scenes; scene; scene = scene->next) {
    for (int i = 0; i < scene->objectCount; ++i) {
      SceneObject& object = scene->objects[i];
      for (uint32_t* list : {&object.solidList, &object.additiveList, &object.sphereMapList}) {
        // Zero marks no list, so a repeated call deletes nothing twice.
        if (*list) glDeleteLists(*list, 1);
        *list = 0;
      }
    }
  }
}

}  // namespace vantoris
