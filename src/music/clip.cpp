#include <algorithm>
#include <cmath>

#include "music/mixer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantoris {

namespace {

constexpr int kLimiterChunk = 64;
constexpr float kFullScale = 32767.0f;
constexpr float kRecoveryPerChunk = 1.005f;

// The gain under which the chunk's loudest value, at the output level, stays within full scale.
float ChunkNeed(const float* x, int frames) {
  float peak = 0;
  for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(x[i]));
  peak *= kOutputLevel;
  return peak > kFullScale ? kFullScale / peak : 1.0f;
}

}  // namespace

void LimitBlock(float* block, int frames, float& gain) {
  float need = ChunkNeed(block, std::min(kLimiterChunk, frames));
  float g = std::min(gain, need);
  for (int at = 0; at < frames; at += kLimiterChunk) {
    const int n = std::min(kLimiterChunk, frames - at);
    float* x = block + 2 * at;
    const int next = at + n;
    const float nextNeed = next < frames ? ChunkNeed(x + 2 * n, std::min(kLimiterChunk, frames - next)) : need;
    // The gain at the chunk's end suits both chunks it joins, so the ramp between stays under both.
    const float end = std::min({g * kRecoveryPerChunk, need, nextNeed, 1.0f});
    const float step = (end - g) / n;
    for (int i = 0; i < n; ++i) {
      const float k = kOutputLevel * (g + step * i);
      x[2 * i] *= k;
      x[2 * i + 1] *= k;
    }
    g = end;
    need = nextNeed;
  }
  gain = g;
}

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
