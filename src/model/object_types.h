// The type code a scene object carries in the low byte of its typeFlags. Generators (codes below
// 100) build a mesh of their own; modifiers (100 and up) change the meshes of their targets. The
// paths (arc, line) give a sweep its outline. Which objects animate
// follows from the type alone: every generator but the two paths; their tracks fill an animation
// set in object order, and the other types have none.
#pragma once

namespace vantoris {

enum ObjectTypeCode : int {
  kTypeCube = 1,
  kTypeSphere = 3,
  kTypeDodecahedron = 4,
  kTypeCylinder = 6,
  kTypeCone = 7,
  kTypeIcosahedron = 8,
  kTypeArc = 9,
  kTypeSweep = 10,
  kTypeLine = 11,
  kTypeGrid = 12,
  kTypeMerge = 15,
  kTypeSubdivide = 100,
  kTypeSubdivideLinear = 101,
  kTypeDiscarded = 102,
  kTypeSmooth = 103,
  kTypeDeformer = 104,
};

constexpr int kTypeFirstModifier = kTypeSubdivide;

constexpr bool IsModifierType(int type) { return type >= kTypeFirstModifier; }
// The two paths and the modifiers carry no tracks in an animation set.
constexpr bool IsUnanimatedType(int type) { return type == kTypeArc || type == kTypeLine || IsModifierType(type); }

}  // namespace vantoris
