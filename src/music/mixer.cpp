#include "music/mixer.h"

#include <atomic>
#include <cmath>

#include "music/mix_kernels.h"
#include "music/song.h"
#include "music/voice.h"

namespace vantoris {

namespace {


std::atomic<const MixKernels*> chosenKernels{nullptr};

// SSE2 until a path is chosen: the show, which mixes only its own light music, never links the
// AVX2 loops; the tools choose the fastest path the CPU has (SelectMixPath).
const MixKernels& Kernels() {
  const MixKernels* k = chosenKernels.load(std::memory_order_relaxed);
  return k ? *k : Sse2MixKernels();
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

bool SelectMixPath(MixPath path) {
  const MixKernels* k = path == MixPath::kSse2 ? &Sse2MixKernels() : Avx2MixKernels();
  if (!k && path == MixPath::kAuto) k = &Sse2MixKernels();
  if (!k) return false;
  chosenKernels.store(k, std::memory_order_relaxed);
  return true;
}

const char* MixPathName() { return Kernels().name; }

void PrepareLoopRun(Sample& s) {
  s.loopRun.clear();
  s.loopRunTurns = 0;
  if (s.loopMode != kLoopForward || s.loopLength == 0 || s.loopLength >= kLoopRunSamples) return;
  if (s.data.size() < size_t{s.loopStart} + s.loopLength + 1) return;
  s.loopRunTurns = (kLoopRunSamples + s.loopLength - 1) / s.loopLength;
  const size_t values = size_t{s.loopLength} * s.loopRunTurns + kSampleGuardValues;
  s.loopRun = std::vector<int16_t>(values);
  for (size_t i = 0; i < values; ++i) s.loopRun[i] = s.data[s.loopStart + i % s.loopLength];
}

void MixVoice(Voice& v, const MixSettings& settings, float* dest, int frames) {
  const MixKernels& kernels = Kernels();
  int remaining = frames;
  float* out = dest;
  while (remaining > 0 && v.sample) {
    const Sample& s = *v.sample;
    if (s.data.size() < size_t{s.loopStart} + s.loopLength + kSampleGuardValues) {  // never for loaded samples
      v.sample = nullptr;
      return;
    }
    int64_t position = (int64_t{v.positionInt} << 32) | v.positionFrac;
    int64_t step = (int64_t{v.stepInt} << 32) | v.stepFrac;
    if (step <= 0) step = 1;
    const int64_t start = int64_t{s.loopStart} << 32;
    const int64_t end = (int64_t{s.loopStart} + s.loopLength) << 32;
    bool backward = v.direction == kBackward;
    const int32_t ramp = PrepareRamp(v, settings);
    // Inside a short forward loop a steady pass plays from the loop's run (whole turns of the
    // loop), in positions counted from the loop start; the values, and so the sound, are the same.
    // A ramp still ends its pass at each turn, where its gains are rounded as they always were.
    const bool inRun = ramp == 0 && !s.loopRun.empty() && s.loopMode == kLoopForward && position >= start && position < end;
    const int16_t* data = inRun ? s.loopRun.data() : s.data.data();
    const int64_t origin = inRun ? start : 0;
    const int64_t passEnd = inRun ? start + (int64_t{s.loopLength} * s.loopRunTurns << 32) : end;
    int64_t distance = backward ? position - start : passEnd - position;

    // Frames until the boundary, exact in 64 bits (a boundary already passed counts as 0).
    int count = remaining;
    bool boundary = false;
    if (distance <= 0) {
      count = 0;
      boundary = true;
    } else if (static_cast<unsigned __int128>(distance) <= static_cast<unsigned __int128>(step) * count) {
      count = static_cast<int>(distance / step + (distance % step != 0));  // divided only when in reach
      boundary = true;
    }

    int passCount = count;
    if (ramp && count > ramp) count = ramp;

    MixPass pass{data, position - origin, backward ? -step : step};
    if (ramp) {
      float gainL = v.currentLeftVolume / 256.0f * kGainPerVolume;
      float gainR = v.currentRightVolume / 256.0f * kGainPerVolume;
      kernels.ramp(pass, out, count, gainL, gainR, v.rampStepLeft, v.rampStepRight);
      v.currentLeftVolume = static_cast<int32_t>(std::lrintf(gainL * kVolumeFullGain * 256.0f));
      v.currentRightVolume = static_cast<int32_t>(std::lrintf(gainR * kVolumeFullGain * 256.0f));
    } else {
      kernels.steady(pass, out, count, v.leftVolume * kGainPerVolume, v.rightVolume * kGainPerVolume);
    }
    out += 2 * count;
    position = pass.position + origin;
    // Back from the run into the loop itself, where the position of a forward loop always lies.
    if (inRun && position >= end) position = start + (position - start) % (end - start);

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

void MixVoices(Voice* voices, const MixSettings& settings, float* dest, int frames) {
  if (frames < 1) return;
  for (int i = 0; i < kMixedVoices; ++i)
    if (voices[i].sample) MixVoice(voices[i], settings, dest, frames);
}

}  // namespace vantoris
