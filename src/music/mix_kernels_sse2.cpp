// The SSE2 inner loops, four frames at a time. Both interpolation taps come from one 32-bit load.
#include <emmintrin.h>

#include <cstring>

#include "music/mix_kernels.h"

namespace vantoris {

namespace {

constexpr float kFracScale = 1.0f / 2147483648.0f;  // 2^-31

// Samples i and i + 1 as one 32-bit value (i in the low half).
inline int32_t Taps(const int16_t* data, int64_t position) {
  int32_t pair;
  std::memcpy(&pair, data + static_cast<uint32_t>(position >> 32), sizeof pair);
  return pair;
}

// Four interpolated frames from positions p, p + step, ... ; advances p by four steps.
inline __m128 Four(const int16_t* data, int64_t& p, int64_t step) {
  const int64_t p0 = p, p1 = p0 + step, p2 = p1 + step, p3 = p2 + step;
  p = p3 + step;
  const __m128i taps = _mm_setr_epi32(Taps(data, p0), Taps(data, p1), Taps(data, p2), Taps(data, p3));
  const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(taps, 16), 16));
  const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(taps, 16));
  const __m128i fraction = _mm_setr_epi32(static_cast<int32_t>(static_cast<uint32_t>(p0) >> 1),
                                          static_cast<int32_t>(static_cast<uint32_t>(p1) >> 1),
                                          static_cast<int32_t>(static_cast<uint32_t>(p2) >> 1),
                                          static_cast<int32_t>(static_cast<uint32_t>(p3) >> 1));
  const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(fraction), _mm_set1_ps(kFracScale));
  return _mm_add_ps(a, _mm_mul_ps(f, _mm_sub_ps(b, a)));
}

inline float One(const int16_t* data, int64_t position) {
  const int32_t taps = Taps(data, position);
  const float a = static_cast<int16_t>(taps), b = static_cast<int16_t>(taps >> 16);
  const float f = static_cast<float>(static_cast<uint32_t>(position) >> 1) * kFracScale;
  return a + f * (b - a);
}

void Steady(MixPass& pass, float* out, int count, float gainL, float gainR) {
  if (gainL == 0.0f && gainR == 0.0f) {  // silent (a ramped-out voice): only the position moves
    pass.position += pass.step * count;
    return;
  }
  const __m128 gains = _mm_setr_ps(gainL, gainR, gainL, gainR);
  int k = 0;
  for (; k + 4 <= count; k += 4, out += 8) {
    const __m128 s = Four(pass.data, pass.position, pass.step);
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), gains)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), gains)));
  }
  for (; k < count; ++k, out += 2) {
    const float s = One(pass.data, pass.position);
    pass.position += pass.step;
    out[0] += s * gainL;
    out[1] += s * gainR;
  }
}

void Ramp(MixPass& pass, float* out, int count, float& gainL, float& gainR, float stepL, float stepR) {
  // The gains of successive frames are a running sum, so they are built one frame after another
  // (two lanes: left, right); the rest runs four frames wide.
  const __m128 step = _mm_setr_ps(stepL, stepR, 0.0f, 0.0f);
  __m128 g = _mm_setr_ps(gainL, gainR, 0.0f, 0.0f);
  int k = 0;
  for (; k + 4 <= count; k += 4, out += 8) {
    const __m128 g1 = _mm_add_ps(g, step), g2 = _mm_add_ps(g1, step), g3 = _mm_add_ps(g2, step);
    const __m128 low = _mm_movelh_ps(g, g1), high = _mm_movelh_ps(g2, g3);
    g = _mm_add_ps(g3, step);
    const __m128 s = Four(pass.data, pass.position, pass.step);
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_mul_ps(_mm_unpacklo_ps(s, s), low)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_mul_ps(_mm_unpackhi_ps(s, s), high)));
  }
  float l = _mm_cvtss_f32(g), r = _mm_cvtss_f32(_mm_shuffle_ps(g, g, 1));
  for (; k < count; ++k, out += 2) {
    const float s = One(pass.data, pass.position);
    pass.position += pass.step;
    out[0] += s * l;
    out[1] += s * r;
    l += stepL;
    r += stepR;
  }
  gainL = l;
  gainR = r;
}

const MixKernels kSse2{"SSE2", Steady, Ramp};

}  // namespace

const MixKernels& Sse2MixKernels() { return kSse2; }

}  // namespace vantoris
