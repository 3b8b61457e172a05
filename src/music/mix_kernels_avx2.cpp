// The AVX2 inner loops, eight frames at a time: the eight positions advance in 64-bit lanes. At
// steps up to one sample the taps come from two loads and lane permutes; at larger steps from one
// 32-bit load per frame (faster than a gather on the CPUs measured).
// Compiled for AVX2 function by function, so the rest of the program still runs on any x86-64.
#include <cpuid.h>
#include <immintrin.h>

#include <cstring>

#include "music/mix_kernels.h"

#define VANTORIS_AVX2 __attribute__((target("avx2")))

namespace vantoris {

namespace {

constexpr float kFracScale = 1.0f / 2147483648.0f;  // 2^-31

// Positions of eight successive frames in two registers of four 64-bit lanes.
struct Positions {
  __m256i low, high;  // frames 0..3, 4..7
  __m256i advance;    // eight steps
};

VANTORIS_AVX2 inline Positions StartPositions(int64_t p, int64_t step) {
  Positions q;
  q.low = _mm256_setr_epi64x(p, p + step, p + 2 * step, p + 3 * step);
  q.high = _mm256_add_epi64(q.low, _mm256_set1_epi64x(4 * step));
  q.advance = _mm256_set1_epi64x(8 * step);
  return q;
}

// The 32-bit halves of the eight positions: indices (high) and fractions (low); then moves the
// positions on by eight steps.
VANTORIS_AVX2 inline void Split(Positions& q, __m256i& indices, __m256i& fractions) {
  const __m256 lowF = _mm256_castsi256_ps(q.low), highF = _mm256_castsi256_ps(q.high);
  fractions = _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(lowF, highF, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
  indices = _mm256_permute4x64_epi64(
      _mm256_castps_si256(_mm256_shuffle_ps(lowF, highF, _MM_SHUFFLE(3, 1, 3, 1))), _MM_SHUFFLE(3, 1, 2, 0));
  q.low = _mm256_add_epi64(q.low, q.advance);
  q.high = _mm256_add_epi64(q.high, q.advance);
}

VANTORIS_AVX2 inline __m256 Interpolate(__m256 a, __m256 b, __m256i fractions) {
  const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fractions, 1)), _mm256_set1_ps(kFracScale));
  return _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_sub_ps(b, a)));
}

// Eight interpolated frames at any step: each frame's two taps come from one 32-bit load.
VANTORIS_AVX2 inline __m256 EightAnyStep(const int16_t* data, Positions& q) {
  __m256i indices, fractions;
  Split(q, indices, fractions);
  alignas(32) uint32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), indices);
  auto tap = [&](int k) {
    int32_t v;
    std::memcpy(&v, data + at[k], sizeof v);
    return v;
  };
  const __m256i taps = _mm256_setr_epi32(tap(0), tap(1), tap(2), tap(3), tap(4), tap(5), tap(6), tap(7));
  const __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(taps, 16), 16));
  const __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(taps, 16));
  return Interpolate(a, b, fractions);
}

// Steps of at most one sample per frame, either way (most notes: samples are recorded at lower
// rates than the output's).
inline bool SlowStep(int64_t step) { return step >= -(int64_t{1} << 32) && step <= (int64_t{1} << 32); }

// Eight interpolated frames at a step of at most one sample either way: the eight frames lie
// within nine samples from the lowest index, so two loads and two lane permutes fetch every tap.
// `lowest` is the position of the frame with the lowest index (the first forward, the last
// backward); it moves on by eight steps.
VANTORIS_AVX2 inline __m256 EightSlow(const int16_t* data, Positions& q, int64_t& lowest, int64_t advance) {
  __m256i indices, fractions;
  Split(q, indices, fractions);
  const uint32_t base = static_cast<uint32_t>(lowest >> 32);
  lowest += advance;
  const __m256i offsets = _mm256_sub_epi32(indices, _mm256_set1_epi32(static_cast<int32_t>(base)));
  const __m256i here = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base)));
  const __m256i next = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + base + 1)));
  const __m256 a = _mm256_cvtepi32_ps(_mm256_permutevar8x32_epi32(here, offsets));
  const __m256 b = _mm256_cvtepi32_ps(_mm256_permutevar8x32_epi32(next, offsets));
  return Interpolate(a, b, fractions);
}

// out[0..15] += the eight frames, each times its (left, right) gains.
VANTORIS_AVX2 inline void Accumulate(float* out, __m256 s, __m256 gains0to3, __m256 gains4to7) {
  const __m256 first = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  const __m256 second = _mm256_permutevar8x32_ps(s, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
  _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), _mm256_mul_ps(first, gains0to3)));
  _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), _mm256_mul_ps(second, gains4to7)));
}

VANTORIS_AVX2 void Steady(MixPass& pass, float* out, int count, float gainL, float gainR) {
  const int wide = count & ~7;
  if (wide > 0 && (gainL != 0.0f || gainR != 0.0f)) {
    const __m256 gains = _mm256_setr_ps(gainL, gainR, gainL, gainR, gainL, gainR, gainL, gainR);
    Positions q = StartPositions(pass.position, pass.step);
    if (SlowStep(pass.step)) {
      int64_t lowest = pass.position + (pass.step < 0 ? 7 * pass.step : 0);
      for (int k = 0; k < wide; k += 8, out += 16)
        Accumulate(out, EightSlow(pass.data, q, lowest, 8 * pass.step), gains, gains);
    } else {
      for (int k = 0; k < wide; k += 8, out += 16) Accumulate(out, EightAnyStep(pass.data, q), gains, gains);
    }
    pass.position += pass.step * wide;
    count -= wide;
  }
  Sse2MixKernels().steady(pass, out, count, gainL, gainR);  // the rest, or a silent voice
}

VANTORIS_AVX2 void Ramp(MixPass& pass, float* out, int count, float& gainL, float& gainR, float stepL, float stepR) {
  const int wide = count & ~7;
  if (wide > 0) {
    // The gains are a running sum, built one frame after another in two lanes (left, right).
    const __m128 step = _mm_setr_ps(stepL, stepR, 0.0f, 0.0f);
    __m128 g = _mm_setr_ps(gainL, gainR, 0.0f, 0.0f);
    Positions q = StartPositions(pass.position, pass.step);
    const bool slow = SlowStep(pass.step);
    int64_t lowest = pass.position + (pass.step < 0 ? 7 * pass.step : 0);
    for (int k = 0; k < wide; k += 8, out += 16) {
      const __m128 g1 = _mm_add_ps(g, step), g2 = _mm_add_ps(g1, step), g3 = _mm_add_ps(g2, step);
      const __m128 g4 = _mm_add_ps(g3, step), g5 = _mm_add_ps(g4, step), g6 = _mm_add_ps(g5, step);
      const __m128 g7 = _mm_add_ps(g6, step);
      const __m256 first = _mm256_set_m128(_mm_movelh_ps(g2, g3), _mm_movelh_ps(g, g1));
      const __m256 second = _mm256_set_m128(_mm_movelh_ps(g6, g7), _mm_movelh_ps(g4, g5));
      g = _mm_add_ps(g7, step);
      Accumulate(out, slow ? EightSlow(pass.data, q, lowest, 8 * pass.step) : EightAnyStep(pass.data, q), first, second);
    }
    pass.position += pass.step * wide;
    gainL = _mm_cvtss_f32(g);
    gainR = _mm_cvtss_f32(_mm_shuffle_ps(g, g, 1));
    count -= wide;
  }
  Sse2MixKernels().ramp(pass, out, count, gainL, gainR, stepL, stepR);
}

const MixKernels kAvx2{"AVX2", Steady, Ramp};

// AVX2 is usable when the CPU has it (CPUID leaf 7, EBX bit 5) and the system saves the AVX
// registers on a switch (OSXSAVE set, XCR0 keeping the SSE and AVX state). Asked directly rather
// than through __builtin_cpu_supports, which links libgcc's whole table of CPU models.
bool CpuHasAvx2() {
  unsigned eax, ebx, ecx, edx;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE)) return false;
  unsigned xcrLow, xcrHigh;
  __asm__("xgetbv" : "=a"(xcrLow), "=d"(xcrHigh) : "c"(0));
  if ((xcrLow & 0x6) != 0x6) return false;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2);
}

}  // namespace

const MixKernels* Avx2MixKernels() { return CpuHasAvx2() ? &kAvx2 : nullptr; }

}  // namespace vantoris
