#include "model/track.h"

namespace vantoris {

float HermiteBlend(float p0, float p1, float m0, float m1, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * p1 + (s3 - s2) * m1;
}

// The track is a closed loop whose last key stands on the first: key 0 takes key n - 2 as its
// predecessor and the last key takes key 1 as its successor. Key times play no part.
float KeyTangent(const Track& track, int i) {
  const int n = track.keyCount;
  const TrackKey* k = track.keys;
  if (n < 2) return 0.0f;
  if (n == 2) return k[1].value - k[0].value;
  if (i == 0 || i == n - 1) return (k[1].value - k[n - 2].value) / 2;
  return (k[i + 1].value - k[i - 1].value) / 2;
}

void PrepareTangents(Track& track) {
  if (track.keyCount < 2) return;
  for (int i = 0; i < track.keyCount; ++i) {
    const float t = KeyTangent(track, i);
    track.keys[i].tangentOut = t;
    track.keys[i].tangentIn = t;
  }
}

// Times compare as unsigned integers converted to float; outside the keys the end values hold.
float EvaluateTrack(const Track& track, float t) {
  const int n = track.keyCount;
  if (n == 0) return 0.0f;
  const TrackKey* k = track.keys;
  if (n == 1) return k[0].value;
  if (!(t > static_cast<float>(k[0].time))) return k[0].value;
  int i = 0;
  while (i < n && static_cast<float>(k[i].time) < t) ++i;
  if (i == n) return k[n - 1].value;
  const TrackKey& a = k[i - 1];
  const TrackKey& b = k[i];
  const float s = (t - static_cast<float>(a.time)) / static_cast<float>(static_cast<int64_t>(b.time) - a.time);
  return HermiteBlend(a.value, b.value, a.tangentOut, b.tangentIn, s);
}

}  // namespace vantoris
