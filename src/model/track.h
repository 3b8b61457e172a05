// Keyframe tracks: one float per key, cubic Hermite interpolation between keys with tangents taken
// from the neighbouring keys (the track treated as a closed loop), values held outside the keys.
// Camera paths group eight tracks, per-object animation sets fourteen.
#pragma once

#include <cstdint>

namespace vantoris {

struct TrackKey {
  float value;
  float tangentOut;  // used when this key starts a segment
  float tangentIn;   // used when this key ends a segment
  uint32_t time;     // animation units
};

// A record like the others (model/production.h): its keys are released with it.
struct Track {
  int keyCount;
  TrackKey* keys;  // keyCount keys in ascending time
};

// A camera path.
struct AnimNode {
  int id;
  float eye[3];
  float target[3];
  float up[3];  // (0, -1, 0), never animated
  float fov;    // vertical field of view in degrees
  float roll;   // in 1/255 of a turn
  Track* tracks[8];  // eye x, y, z, target x, y, z, fov, roll
  AnimNode* next;
};

// One object's tracks in one animation set.
struct ObjectAnim {
  int setId;
  Track* tracks[14];  // position xyz, axis xyz, angle (degrees), scale xyz, colour rgba
  ObjectAnim* next;
};

float HermiteBlend(float p0, float p1, float m0, float m1, float s);
float KeyTangent(const Track& track, int i);
void PrepareTangents(Track& track);
float EvaluateTrack(const Track& track, float t);

}  // namespace vantoris
