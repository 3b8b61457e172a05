#include <algorithm>
#include <cmath>

#include "music/mixer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantoris {

namespace {

constexpr float kFullScale = 32767.0f;
constexpr float kRecoveryPerBlock = 1.05f;  // 0.42 dB a block: about 20 dB a second

}  // namespace

void LimitBlock(float* block, int frames, float& gain) {
  float peak = 0;
  for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(block[i]));
  // The gain under which the block's loudest value stays within full scale.
  const float need = std::min(kFullScale / (peak + 1.0f), 1.0f);
  // It moves linearly across the block from where it was (or at once down to `need` if the block
  // starts louder than that allows) to where it recovers to, never above `need`.
  const float start = std::min(gain, need);
  gain = std::min(start * kRecoveryPerBlock, need);
  const float step = (gain - start) / static_cast<float>(2 * frames);
  for (int i = 0; i < 2 * frames; ++i) block[i] *= start + step * static_cast<float>(i);
}

bool ClipToPcm16(int16_t* dest, const float* source, int frames) {
  if (frames <= 0 || !dest || !source) return true;
  const int count = frames * 2;
  int i = 0;
  bool fits = true;
#if defined(__SSE2__)
  // Four values at a time: convert with the default rounding (to nearest, ties to even), then pack
  // to 16 bits with saturation. Values are first kept within +-65536 so the conversion is exact.
  const __m128 low = _mm_set1_ps(-65536.0f), high = _mm_set1_ps(65536.0f);
  __m128 largest = _mm_setzero_ps(), smallest = _mm_setzero_ps();
  for (; i + 8 <= count; i += 8) {
    __m128 a = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i), low), high);
    __m128 b = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(source + i + 4), low), high);
    largest = _mm_max_ps(largest, _mm_max_ps(a, b));
    smallest = _mm_min_ps(smallest, _mm_min_ps(a, b));
    __m128i packed = _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), packed);
  }
  fits = _mm_movemask_ps(_mm_or_ps(_mm_cmpgt_ps(largest, _mm_set1_ps(32767.0f)),
                                   _mm_cmplt_ps(smallest, _mm_set1_ps(-32768.0f)))) == 0;
#endif
  for (; i < count; ++i) {
    float v = std::clamp(source[i], -32768.0f, 32767.0f);
    fits = fits && v == source[i];
    dest[i] = static_cast<int16_t>(std::nearbyint(v));
  }
  return fits;
}

}  // namespace vantoris
