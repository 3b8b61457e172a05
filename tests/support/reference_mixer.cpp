// The mixer as it was before its inner loops were vectorised, one frame at a time in plain C++:
// the fixed point of comparison for the vectorised mixer, which keeps its arithmetic order and so
// must give the same floats bit for bit.
#include "support/reference_mixer.h"

#include <cmath>

#include "music/mixer.h"

#include "music/song.h"
#include "music/voice.h"

namespace vantoris::test {

namespace {

constexpr float kFracScale = 1.0f / 2147483648.0f;  // 2^-31

struct Pass {
  const int16_t* data;
  int64_t position;  // 32.32, signed so a backward pass may end below 0 before it is reflected
  int64_t step;      // signed: negative when moving backward
};

inline float Interpolate(const int16_t* data, int64_t position) {
  uint32_t i = static_cast<uint32_t>(position >> 32);
  float f = static_cast<float>(static_cast<uint32_t>(position) >> 1) * kFracScale;
  float a = data[i];
  return a + f * (static_cast<float>(data[i + 1]) - a);
}

void RenderSteady(Pass& pass, float* out, int count, float gainL, float gainR) {
  if (gainL == 0.0f && gainR == 0.0f) {  // silent (a ramped-out voice): only the position moves
    pass.position += pass.step * count;
    return;
  }
  int k = 0;
  for (; k + 1 < count; k += 2) {
    float s0 = Interpolate(pass.data, pass.position);
    float s1 = Interpolate(pass.data, pass.position + pass.step);
    pass.position += pass.step * 2;
    out[0] += s0 * gainL;
    out[1] += s0 * gainR;
    out[2] += s1 * gainL;
    out[3] += s1 * gainR;
    out += 4;
  }
  if (k < count) {
    float s = Interpolate(pass.data, pass.position);
    pass.position += pass.step;
    out[0] += s * gainL;
    out[1] += s * gainR;
  }
}

void RenderRamp(Pass& pass, float* out, int count, float& gainL, float& gainR, float stepL, float stepR) {
  for (int k = 0; k < count; ++k) {
    float s = Interpolate(pass.data, pass.position);
    pass.position += pass.step;
    out[0] += s * gainL;
    out[1] += s * gainR;
    out += 2;
    gainL += stepL;
    gainR += stepR;
  }
}

// Sets up a new ramp when the targets changed; returns the frames left in the running ramp (0: none).
int32_t PrepareRamp(Voice& v, const MixSettings& settings) {
  if (v.rampRemaining != 0 && v.leftVolume == v.lastLeftVolume && v.rightVolume == v.lastRightVolume)
    return v.rampRemaining;
  int32_t ramp = 0;
  v.rampStepLeft = v.rampStepRight = 0;
  v.lastLeftVolume = v.leftVolume;
  v.lastRightVolume = v.rightVolume;
  int32_t dl = v.leftVolume - (v.currentLeftVolume >> 8);
  if (dl != 0) {
    v.rampStepLeft = static_cast<float>(dl) * kGainPerVolume * settings.inverseRampFrames;
    ramp = settings.rampFrames;
  }
  int32_t dr = v.rightVolume - (v.currentRightVolume >> 8);
  if (dr != 0) {
    v.rampStepRight = static_cast<float>(dr) * kGainPerVolume * settings.inverseRampFrames;
    ramp = settings.rampFrames;
  }
  v.rampRemaining = ramp;
  return ramp;
}

// Handles reaching the loop boundary; returns false when the voice has ended.
bool CrossBoundary(Voice& v, const Sample& s, int64_t& position) {
  int64_t start = int64_t{s.loopStart} << 32;
  int64_t end = (int64_t{s.loopStart} + s.loopLength) << 32;
  int64_t length = end - start;
  if (s.loopMode == kLoopForward && length > 0) {
    if (position >= end) position = start + (position - start) % length;
    return true;
  }
  if (s.loopMode == kLoopPingPong && length > 0) {
    // Two reflections move the position by exactly twice the loop length, so far overshoots
    // are folded first and the reflections below run only a few times.
    int64_t period = 2 * length;
    if (v.direction == kForward && position - end >= period) position -= (position - end) / period * period;
    if (v.direction == kBackward && start - position >= period) position += (start - position) / period * period;
    for (int guard = 0; guard < 4; ++guard) {
      if (v.direction == kForward && position >= end) {
        position = 2 * end - position - 1;
        v.direction = kBackward;
      } else if (v.direction == kBackward && position <= start) {
        position = 2 * start - position - 1;
        if (position < start) position = start;
        v.direction = kForward;
      } else {
        break;
      }
    }
    if (position < start) position = start;
    if (position >= end) position = end - 1;
    return true;
  }
  position = 0;
  v.sample = nullptr;
  return false;
}

}  // namespace

void ReferenceMixVoice(Voice& v, const MixSettings& settings, float* dest, int frames) {
  int remaining = frames;
  float* out = dest;
  while (remaining > 0 && v.sample) {
    const Sample& s = *v.sample;
    if (s.data.size() < size_t{s.loopStart} + s.loopLength + 1) {  // never for loaded samples
      v.sample = nullptr;
      return;
    }
    int64_t position = (int64_t{v.positionInt} << 32) | v.positionFrac;
    int64_t step = (int64_t{v.stepInt} << 32) | v.stepFrac;
    if (step <= 0) step = 1;
    int64_t start = int64_t{s.loopStart} << 32;
    int64_t end = (int64_t{s.loopStart} + s.loopLength) << 32;
    bool backward = v.direction == kBackward;
    int64_t distance = backward ? position - start : end - position;

    // Frames until the boundary, exact in 64 bits (a boundary already passed counts as 0).
    int count = remaining;
    bool boundary = false;
    if (distance <= 0) {
      count = 0;
      boundary = true;
    } else {
      int64_t g = (distance + step - 1) / step;
      if (g <= count) {
        count = static_cast<int>(g);
        boundary = true;
      }
    }

    int passCount = count;
    int32_t ramp = PrepareRamp(v, settings);
    if (ramp && count > ramp) count = ramp;

    Pass pass{s.data.data(), position, backward ? -step : step};
    if (ramp) {
      float gainL = v.currentLeftVolume / 256.0f * kGainPerVolume;
      float gainR = v.currentRightVolume / 256.0f * kGainPerVolume;
      RenderRamp(pass, out, count, gainL, gainR, v.rampStepLeft, v.rampStepRight);
      v.currentLeftVolume = static_cast<int32_t>(std::lrintf(gainL * kVolumeFullGain * 256.0f));
      v.currentRightVolume = static_cast<int32_t>(std::lrintf(gainR * kVolumeFullGain * 256.0f));
    } else {
      RenderSteady(pass, out, count, v.leftVolume * kGainPerVolume, v.rightVolume * kGainPerVolume);
    }
    out += 2 * count;
    position = pass.position;

    if (ramp) {
      v.rampRemaining -= count;
      if (v.rampRemaining <= 0) {
        v.rampRemaining = 0;
        v.rampStepLeft = v.rampStepRight = 0;
        v.currentLeftVolume = v.leftVolume << 8;
        v.currentRightVolume = v.rightVolume << 8;
        if (count < passCount) {  // the ramp, not the boundary, ended this pass
          v.positionInt = static_cast<uint32_t>(position >> 32);
          v.positionFrac = static_cast<uint32_t>(position);
          remaining -= count;
          continue;
        }
      }
    }
    if (boundary) CrossBoundary(v, s, position);
    v.positionInt = static_cast<uint32_t>(position >> 32);
    v.positionFrac = static_cast<uint32_t>(position);
    remaining -= count;
    if (!boundary) return;
  }
}

void ReferenceMixVoices(Voice* voices, const MixSettings& settings, float* dest, int frames) {
  if (frames < 1) return;
  for (int i = 0; i < kMixedVoices; ++i)
    if (voices[i].sample) ReferenceMixVoice(voices[i], settings, dest, frames);
}

}  // namespace vantoris::test
