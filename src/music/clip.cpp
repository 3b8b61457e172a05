#include <algorithm>
#include <cmath>

#include "music/mixer.h"


namespace vantoris {

namespace {

constexpr float kFullScale = 32767.0f;
constexpr float kRecoveryPerBlock = 1.05f;  // 0.42 dB a block: about 20 dB a second

}  // namespace

LimiterRamp PlanLimiter(const float* block, int frames, float& gain) {
  float peak = 0;
  for (int i = 0; i < 2 * frames; ++i) peak = std::max(peak, std::fabs(block[i]) * kOutputLevel);
  // The gain under which the block's loudest value stays within full scale.
  const float need = std::min(kFullScale / (peak + 1.0f), 1.0f);
  // It moves linearly across the block from where it was (or at once down to `need` if the block
  // starts louder than that allows) to where it recovers to, never above `need`.
  const float start = std::min(gain, need);
  gain = std::min(start * kRecoveryPerBlock, need);
  return {kOutputLevel * start, kOutputLevel * (gain - start) / static_cast<float>(2 * frames)};
}

void ClipToPcm16(int16_t* dest, const float* source, int frames, LimiterRamp ramp) {
  if (frames <= 0 || !dest || !source) return;
  for (int i = 0; i < frames * 2; ++i) {
    const float v = std::clamp(source[i] * (ramp.start + ramp.step * static_cast<float>(i)), -32768.0f, 32767.0f);
    dest[i] = static_cast<int16_t>(std::lrintf(v));
  }
}

}  // namespace vantoris
