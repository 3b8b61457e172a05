// The real-time side of the music: one looping ring of 16-bit stereo frames split into 20 ms
// blocks, the float ring it is mixed in, and the song time recorded after each block (the clock).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <pthread.h>

#include "platform/audio_device.h"

namespace vantoris {

struct Song;

// The ring's length: 100 blocks of 20 ms.
inline constexpr int kRingLengthMs = 2000;

struct BlockRecord {
  std::atomic<int32_t> timeMs{0};  // song time after the block was mixed
};

struct SoundOutput {
  std::unique_ptr<AudioDevice> device;
  int32_t sampleRate = 0;
  float inverseRate = 0;
  int32_t blockFrames = 0;
  int32_t ringFrames = 0;
  int32_t blockCount = 0;
  int32_t rampFrames = 0;
  float inverseRampFrames = 0;
  // What keeps a block that would pass full scale within it (LimitBlock, mixer.h), or null: such
  // a block is clipped. The tools' renders set it; the show's own music never reaches full scale,
  // so the show leaves the limiter out and its code stays within its size budget.
  void (*limiter)(float* block, int frames, float& gain) = nullptr;
  float limiterGain = 1;  // the limiter's gain after the last block mixed
  std::unique_ptr<int16_t[]> outputRing;  // ringFrames * 2 samples, played in a loop
  std::unique_ptr<float[]> mixRingStorage;
  float* mixRing = nullptr;  // ringFrames * 2 floats, 16-byte aligned inside the storage
  std::unique_ptr<BlockRecord[]> blockRecords;
  // The clock follows the block being heard, which lags behind the one being handed over and may
  // already have been mixed again: so the time of every block is also kept by its number since
  // the start, for the last two rings (heardHistory[n % (2 * blockCount)]).
  std::unique_ptr<BlockRecord[]> heardHistory;
  int64_t blocksMixed = 0;                // blocks mixed since PlaySong
  std::atomic<int64_t> blocksPlayed{0};  // playBlock counted since PlaySong, not wrapped
  Song* currentSong = nullptr;
  int32_t fillBlock = 0;
  std::atomic<int32_t> playBlock{0};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> threadFinished{true};
  std::atomic<bool> mixBusy{false};
  pthread_t thread{};          // the mixing thread, while threadRunning
  bool threadRunning = false;  // started and not yet joined
};

// Block geometry for a sample rate (pure arithmetic, also used by tests and tools).
int32_t BlockFramesFor(int32_t sampleRate);
int32_t RingFramesFor(int32_t sampleRate);
int32_t RampFramesFor(int32_t sampleRate);

}  // namespace vantoris
