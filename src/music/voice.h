// One mixer voice: a sample being played at a 32.32 fixed-point position and step, with target
// and current stereo volumes and the linear ramp between them.
#pragma once

#include <cstdint>

namespace vantoris {

struct Sample;

inline constexpr int kVoiceCount = 256;
inline constexpr int kMixedVoices = 64;   // voices 0..63 are mixed
inline constexpr int kPartnerOffset = 32; // channel i alternates between voices i and i + 32

// Voice volumes count in fine steps, so that quiet envelope tails and fades keep their shape: a
// target of kVolumeFullGain plays the sample at its own level. A voice at full volume gets
// kFullVoiceVolume: hard-panned, 0.376 of the sample's level on its side, the level at which the
// reference player mixes XM modules (0.753 of a plain half).
inline constexpr int32_t kVolumeSteps = 64;
inline constexpr float kVolumeFullGain = 255.0f * kVolumeSteps;
inline constexpr float kGainPerVolume = 1.0f / kVolumeFullGain;
inline constexpr int32_t kFullVoiceVolume = 96 * kVolumeSteps;  // 127.5 * 64 * 0.753

inline constexpr int32_t kForward = 1;
inline constexpr int32_t kBackward = 2;

struct Voice {
  int32_t index = 0;
  int32_t volume = 0;  // 0..kFullVoiceVolume at channel volumes up to 64
  int32_t pan = 0;     // 0 left .. 255 right
  uint32_t sampleOffset = 0;
  const Sample* sample = nullptr;  // null when silent
  int32_t leftVolume = 0;   // targets
  int32_t rightVolume = 0;
  uint32_t positionInt = 0;
  uint32_t positionFrac = 0;
  uint32_t stepFrac = 0;
  int32_t stepInt = 0;
  int32_t direction = kForward;
  int32_t lastLeftVolume = 0;  // targets in force when the current ramp was set up
  int32_t lastRightVolume = 0;
  int32_t currentLeftVolume = 0;  // applied volume x 256
  int32_t currentRightVolume = 0;
  float rampStepLeft = 0;
  float rampStepRight = 0;
  int32_t rampRemaining = 0;
};

}  // namespace vantoris
