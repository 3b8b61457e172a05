// The software mixer: renders voices 0..63 into an interleaved stereo float buffer with linear
// interpolation, 32.32 fixed-point stepping, forward and ping-pong loops and short linear volume
// ramps; ClipToPcm16 turns a finished block into 16-bit PCM.
#pragma once

#include <cstdint>

namespace vantoris {

struct Voice;

struct MixSettings {
  int32_t rampFrames;
  float inverseRampFrames;
};

// Adds `frames` frames of every voice with a sample among voices[0..63] to `dest`.
void MixVoices(Voice* voices, const MixSettings& settings, float* dest, int frames);
// Mixes one voice (exposed for tests).
void MixVoice(Voice& voice, const MixSettings& settings, float* dest, int frames);

// Rounds `frames` stereo frames of floats to the nearest integer (ties to even) within 16 bits.
void ClipToPcm16(int16_t* dest, const float* source, int frames);

}  // namespace vantoris
