#include <cmath>

#include "music/mixer.h"

namespace vantoris {

void ClipToPcm16(int16_t* dest, const float* source, int frames) {
  if (frames <= 0 || !dest || !source) return;
  for (int i = 0; i < frames * 2; ++i) {
    float v = source[i];
    // Limiting first keeps the rounding in range; NaN (never produced by the mixer) becomes 0.
    if (v >= 32767.0f) dest[i] = 32767;
    else if (v <= -32768.0f) dest[i] = -32768;
    else if (v == v) dest[i] = static_cast<int16_t>(std::lrintf(v));
    else dest[i] = 0;
  }
}

}  // namespace vantoris
