#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "music/mixer.h"

namespace vantoris {

namespace {

constexpr float kFullScale = 32767.0f;
constexpr float kRecoveryPerBlock = 1.05f;  // 0.42 dB a block: about 20 dB a second

// The largest magnitude among `count` values, four at a time.
float Peak(const float* x, int count) {
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  __m128 peak4 = _mm_setzero_ps();
  int i = 0;
  for (; i + 4 <= count; i += 4) peak4 = _mm_max_ps(peak4, _mm_and_ps(_mm_loadu_ps(x + i), magnitude));
  peak4 = _mm_max_ps(peak4, _mm_shuffle_ps(peak4, peak4, _MM_SHUFFLE(1, 0, 3, 2)));
  peak4 = _mm_max_ps(peak4, _mm_shuffle_ps(peak4, peak4, _MM_SHUFFLE(2, 3, 0, 1)));
  float peak = _mm_cvtss_f32(peak4);
  for (; i < count; ++i) peak = std::max(peak, std::fabs(x[i]));
  return peak;
}

}  // namespace

void LimitBlock(float* block, int frames, float& gain) {
  // The gain under which the block's loudest value stays within full scale.
  const float need = std::min(kFullScale / Peak(block, 2 * frames), 1.0f);
  if (need >= 1.0f && gain >= 1.0f) return;  // nothing to limit, nothing to recover from
  // It moves linearly across the block from where it was (or at once down to `need` if the block
  // starts louder than that allows) to where it recovers to, never above `need`.
  const float start = std::min(gain, need);
  gain = std::min(start * kRecoveryPerBlock, need);
  const float step = (gain - start) / static_cast<float>(2 * frames);
  for (int i = 0; i < 2 * frames; ++i) block[i] *= start + step * static_cast<float>(i);
}

}  // namespace vantoris
