// The mixer's inner loops: one voice's frames rendered at a fixed 32.32 step between the pass
// limits MixVoice works out (no boundary or ramp end falls inside a call). Each loop exists as
// SSE2 (every x86-64) and AVX2 code; the AVX2 one is chosen at run time where the CPU has it.
// All keep the arithmetic of the plain loop, frame by frame, so they give the same floats:
//   s = a + f * (b - a)     a, b the samples at and after the position, f its fraction
//   out += s * gain         left and right, interleaved
// and during a ramp the gains grow by one step after each frame.
#pragma once

#include <cstdint>

namespace vantoris {

struct MixPass {
  const int16_t* data;
  int64_t position;  // 32.32, signed so a backward pass may end below 0 before it is reflected
  int64_t step;      // signed: negative when moving backward
};

struct MixKernels {
  const char* name;
  // Adds `count` frames at constant gains; advances pass.position.
  void (*steady)(MixPass& pass, float* out, int count, float gainL, float gainR);
  // Adds `count` frames, the gains growing by the steps after each frame; leaves the grown gains.
  void (*ramp)(MixPass& pass, float* out, int count, float& gainL, float& gainR, float stepL, float stepR);
};

const MixKernels& Sse2MixKernels();
// Null when the CPU has no AVX2.
const MixKernels* Avx2MixKernels();

}  // namespace vantoris
