// The software mixer: renders voices 0..63 into an interleaved stereo float buffer with linear
// interpolation, 32.32 fixed-point stepping, forward and ping-pong loops and short linear volume
// ramps; ClipToPcm16 turns a finished block into 16-bit PCM.
#pragma once

#include <cstdint>

namespace vantoris {

struct Voice;
struct Sample;

// Forward loops shorter than this are also kept repeated to at least this many values (whole
// turns), so the mixer plays many turns of a short loop in one pass.
inline constexpr uint32_t kLoopRunSamples = 2048;
// Builds s.loopRun from the loaded sample (the loader calls it); clears it for other samples.
void PrepareLoopRun(Sample& s);

struct MixSettings {
  int32_t rampFrames;
  float inverseRampFrames;
};

// The inner loops in use: SSE2 until one is chosen; kAuto chooses AVX2 where the CPU has it
// (the tools' renders do), SSE2 otherwise. All give the same floats. Tests and benchmarks choose
// one; false when the CPU lacks it. Call before any mixing starts.
enum class MixPath { kAuto, kSse2, kAvx2 };
bool SelectMixPath(MixPath path);
const char* MixPathName();

// Adds `frames` frames of every voice with a sample among voices[0..63] to `dest`.
void MixVoices(Voice* voices, const MixSettings& settings, float* dest, int frames);
// Mixes one voice (exposed for tests).
void MixVoice(Voice& voice, const MixSettings& settings, float* dest, int frames);

// Keeps a finished block of `frames` stereo frames within 16 bits without clipping it: the
// block's peak sets the gain it needs (the block is the look-ahead), and the gain moves linearly
// across the block from the last block's gain towards it, recovering by 0.42 dB a block once the
// peaks are gone. A block louder from its first frame than the last gain allows starts at the gain
// it needs. `gain` carries the limiter from block to block (1 while nothing needs limiting).
void LimitBlock(float* block, int frames, float& gain);

// Rounds `frames` stereo frames of floats to the nearest integer (ties to even) within 16 bits.
void ClipToPcm16(int16_t* dest, const float* source, int frames);

}  // namespace vantoris
