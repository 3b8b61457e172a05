// One scene view: per-object animation from the keyframe tracks, the parent hierarchy that turns
// rest placements and animations into drawing matrices, the camera, the lights and fog, and the
// three drawing passes (opaque faces, additive translucent faces, sphere-mapped reflections).
#pragma once

#include "model/scene.h"
#include "render/render_state.h"

namespace vantoris {

// What a scene keeps from one view to the next (everything else is set afresh from the tracks; see
// render/frame_carry.h for all that frames carry over):
// an animated object without keys in the set keeps the colour an earlier set gave it, and a path
// object below a parent keeps its animation matrix, which every hierarchy update builds on.
bool AnimationKeepsColours(const Scene& scene, int setId);
bool HierarchyKeepsMatrices(const Scene& scene);

// Whether the camera path drives a view itself; a path whose first track has no keys shows the scene
// through the previous view's camera instead.
bool CameraHasKeys(const AnimNode& camera);

// The first animation record of the object with this set id, or null.
ObjectAnim* FindObjectAnim(const SceneObject& object, int setId);

// Evaluates every animated object's tracks at `time` into its animation values, animMatrix and
// colour. Objects of unanimated types (IsUnanimatedType: the paths and the modifiers) are left alone.
void AnimateScene(Scene& scene, float time, int setId);

// Writes the drawing matrix of every object below `parentId` (-1: the roots), parents before
// children. `parent` is the object whose id is parentId, null for the roots.
void UpdateHierarchy(Scene& scene, int parentId, SceneObject* parent);

// Perspective projection and the camera's modelview; keeps the modelview in state.cameraMatrix.
void SetCamera(RenderState& state, const AnimNode& camera, float aspect);

// Enables normalisation and lighting and loads the scene's light slots.
void SetLights(const Scene& scene);

// Fog, lights and the three passes. Leaves both matrices at the identity, the modelview current.
void DrawScene(const RenderState& state, const Scene& scene);

}  // namespace vantoris
