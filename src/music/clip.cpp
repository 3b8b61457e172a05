#include <algorithm>
#include <cmath>

#include "music/mixer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantoris {

void ClipToPcm16(int16_t* dest, const float* source, int frames) {
  if (frames <= 0 || !dest || !source) return;
  const int count = frames * 2;
  int i = 0;
#if defined(__SSE2__)
  // Four values at a time: convert with the default rounding (to nearest, ties to even), then pack
  // to 16 bits with saturation. Values are first kept within +-65536 so the conversion is exact.
  const __m128 low = _mm_set1_ps(-65536.0f), high = _mm_set1_ps(65536.0f);
  for (; i + 8 <= count; i += 8) {
    __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i), low), high);
    __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i + 4), low), high);
    __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), packed);
  }
#endif
  for (; i < count; ++i) {
    float v = std::clamp(source[i], -32768.0f, 32767.0f);
    dest[i] = static_cast<int16_t>(std::nearbyint(v));
  }
}

}  // namespace vantoris
