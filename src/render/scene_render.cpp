#include "render/scene_render.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "math/matrix4.h"

namespace vantoris {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRollToRadians = 0.024639942f;  // roll is in 1/255 of a turn

bool HasKeys(const Track* track) { return track && track->keyCount > 0; }

float Evaluate(const Track* track, float time) { return track ? EvaluateTrack(*track, time) : 0.0f; }

void VisitChildren(Scene& scene, int parentId, SceneObject* parent, int depth) {
  // A well-formed hierarchy is at most objectCount deep; a deeper walk means duplicate ids made a
  // cycle, and stopping keeps it from recursing forever.
  if (depth > scene.objectCount) return;
  for (int i = 0; i < scene.objectCount; ++i) {
    SceneObject& q = scene.objects[i];
    if (IsModifierType(ObjectType(q.typeFlags)) || q.parentId != parentId) continue;
    Matrix4 local = q.localMatrix;
    Matrix4 base;
    SetIdentity(base);
    if (parent) {
      // A singular matrix inverts to zeros in its first twelve entries only; the scratch starts as
      // the identity so that its last row is defined too.
      Matrix4 parentInverse;
      SetIdentity(parentInverse);
      InvertMatrix(parent->localMatrix, parentInverse);
      MultiplyMatrix(local, parentInverse, local);
      MultiplyMatrix(parentInverse, local, local);
      MultiplyMatrix(parent->animMatrix, local, local);
      MultiplyMatrix(parent->localMatrix, local, local);
      base = parent->localMatrix;
    }
    q.savedMatrix = q.localMatrix;
    Matrix4 drawing;
    MultiplyMatrix(local, base, drawing);
    MultiplyMatrix(drawing, q.animMatrix, drawing);
    SetObjectMatrix(q, drawing);
    if (parent) {
      // Carry the parent's animation into the child's, expressed in the child's rest frame, so
      // that grandchildren inherit the whole chain.
      Matrix4 savedInverse, chain;
      SetIdentity(savedInverse);
      InvertMatrix(q.savedMatrix, savedInverse);
      MultiplyMatrix(parent->animMatrix, q.savedMatrix, chain);
      MultiplyMatrix(chain, q.animMatrix, chain);
      MultiplyMatrix(savedInverse, chain, q.animMatrix);
    }
    q.localMatrix = q.savedMatrix;
    VisitChildren(scene, q.id, &q, depth + 1);
  }
}

// Every object's list of one pass, under the camera and the object's matrix, from a white colour.
void DrawPass(const RenderState& state, const Scene& scene, uint32_t SceneObject::*list) {
  glColor4f(1, 1, 1, 1);
  for (int i = 0; i < scene.objectCount; ++i) {
    const SceneObject& object = scene.objects[i];
    glLoadMatrixf(state.cameraMatrix);
    glMultMatrixf(object.drawMatrix);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, object.color);
    glCallList(object.*list);
  }
}

}  // namespace

bool AnimationKeepsColours(const Scene& scene, int setId) {
  for (int i = 0; i < scene.objectCount; ++i) {
    const SceneObject& object = scene.objects[i];
    if (IsUnanimatedType(ObjectType(object.typeFlags))) continue;
    const ObjectAnim* anim = FindObjectAnim(object, setId);
    if (!anim || !HasKeys(anim->tracks[0])) return true;
  }
  return false;
}

bool HierarchyKeepsMatrices(const Scene& scene) {
  for (int i = 0; i < scene.objectCount; ++i) {
    const int type = ObjectType(scene.objects[i].typeFlags);
    if (IsUnanimatedType(type) && !IsModifierType(type) && scene.objects[i].parentId != -1) return true;
  }
  return false;
}

bool CameraHasKeys(const AnimNode& camera) { return HasKeys(camera.tracks[0]); }

ObjectAnim* FindObjectAnim(const SceneObject& object, int setId) {
  for (ObjectAnim* anim = object.anims; anim; anim = anim->next)
    if (anim->setId == setId) return anim;
  return nullptr;
}

void AnimateScene(Scene& scene, float time, int setId) {
  for (int i = 0; i < scene.objectCount; ++i) {
    SceneObject& object = scene.objects[i];
    if (IsUnanimatedType(ObjectType(object.typeFlags))) continue;
    SetIdentity(object.animMatrix);
    for (int k = 0; k < 3; ++k) {
      object.animPosition[k] = 0;
      object.animAxis[k] = 0;
      object.animScale[k] = 1;
    }
    object.animAngle = 0;
    const ObjectAnim* anim = FindObjectAnim(object, setId);
    if (!anim || !HasKeys(anim->tracks[0])) continue;
    for (int k = 0; k < 3; ++k) {
      object.animPosition[k] = Evaluate(anim->tracks[k], time);
      object.animAxis[k] = Evaluate(anim->tracks[3 + k], time);
    }
    object.animAngle = Evaluate(anim->tracks[6], time);
    // A zero axis has no direction to turn about: no rotation.
    if (object.animAxis[0] == 0 && object.animAxis[1] == 0 && object.animAxis[2] == 0) {
      object.animAxis[0] = 1;
      object.animAngle = 0;
    }
    for (int k = 0; k < 3; ++k) object.animScale[k] = Evaluate(anim->tracks[7 + k], time);
    for (int k = 0; k < 4; ++k) object.color[k] = Evaluate(anim->tracks[10 + k], time);

    // Applied to a point: translate, then rotate about the object's origin, then scale.
    Matrix4 scaling, rotation, translation;
    MakeScaling(object.animScale[0], object.animScale[1], object.animScale[2], scaling);
    MakeRotation(MakeVec3(object.animAxis[0], object.animAxis[1], object.animAxis[2]),
                 object.animAngle * kDegreesToRadians, rotation);
    MakeTranslation(object.animPosition[0], object.animPosition[1], object.animPosition[2], translation);
    MultiplyMatrix(scaling, rotation, object.animMatrix);
    MultiplyMatrix(object.animMatrix, translation, object.animMatrix);
  }
}

void UpdateHierarchy(Scene& scene, int parentId, SceneObject* parent) {
  VisitChildren(scene, parentId, parent, 0);
}

void SetCamera(RenderState& state, const AnimNode& camera, float aspect) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(camera.fov, aspect, 0.1, 500);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  const Vec3 eye = MakeVec3(camera.eye[0], camera.eye[1], camera.eye[2]);
  const Vec3 target = MakeVec3(camera.target[0], camera.target[1], camera.target[2]);
  const Vec3 direction = NormalizeVec3(SubVec3(target, eye));
  Matrix4 roll;
  MakeRotation(direction, camera.roll * kRollToRadians, roll);
  const Vec3 up = TransformPoint(roll, MakeVec3(camera.up[0], camera.up[1], camera.up[2]));
  gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
  glGetFloatv(GL_MODELVIEW_MATRIX, state.cameraMatrix);
}

void SetLights(const Scene& scene) {
  glEnable(GL_NORMALIZE);
  glEnable(GL_LIGHTING);
  for (const Light& light : scene.lights) {
    const GLenum name = static_cast<GLenum>(light.glLight);
    if (!light.enabled) {
      glDisable(name);
      continue;
    }
    glEnable(name);
    glLightfv(name, GL_AMBIENT, light.ambient);
    glLightfv(name, GL_DIFFUSE, light.diffuse);
    glLightfv(name, GL_SPECULAR, light.diffuse);
    glLightfv(name, GL_POSITION, light.position);
    glLightfv(name, GL_SPOT_DIRECTION, light.spotDirection);
    glLightf(name, GL_SPOT_EXPONENT, light.spotExponent);
    glLightf(name, GL_SPOT_CUTOFF, light.spotCutoff);
    glLightf(name, GL_CONSTANT_ATTENUATION, light.constantAttenuation);
    glLightf(name, GL_LINEAR_ATTENUATION, light.linearAttenuation);
    glLightf(name, GL_QUADRATIC_ATTENUATION, light.quadraticAttenuation);
  }
}

void DrawScene(const RenderState& state, const Scene& scene) {
  glPushAttrib(kAllAttribBits);
  if (scene.fogEnabled) {
    // The fog colour's alpha is the density, as the scene's fields lie in memory.
    const GLfloat fogColor[4] = {scene.fogColor[0], scene.fogColor[1], scene.fogColor[2], scene.fogDensity};
    glFogf(GL_FOG_DENSITY, scene.fogDensity);
    glFogfv(GL_FOG_COLOR, fogColor);
    glEnable(GL_FOG);
  }
  SetLights(scene);
  glEnable(GL_LIGHTING);
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_TEXTURE_2D);
  DrawPass(state, scene, &SceneObject::solidList);

  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthMask(GL_FALSE);
  DrawPass(state, scene, &SceneObject::additiveList);

  // Reflections are added on top of the surfaces already drawn: additive blending and the
  // disabled depth writes carry over, and equal depths pass.
  glDisable(GL_TEXTURE_2D);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_TEXTURE_GEN_S);
  glEnable(GL_TEXTURE_GEN_T);
  glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
  DrawPass(state, scene, &SceneObject::sphereMapList);

  glPopAttrib();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace vantoris
