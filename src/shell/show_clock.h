// The show's timing: the clock of a frame is the song's position plus a fixed lead; the timeline
// repeats every loop length of the production, and the show ends once the clock reaches its end
// (60210 and 89290 ms for a production that states neither: see ShowLength).
#pragma once

#include <cstdint>

#include "model/production.h"  // ShowLength

namespace vantoris {

constexpr int kClockLeadMs = 20;
constexpr int kFrameSleepMs = 10;

// The timeline time drawn for a clock value.
constexpr int TimelineTimeMs(int clockMs, int loopMs = kTimelineLengthMs) { return clockMs % loopMs; }

// Where the show's time comes from: the song's playing position in milliseconds.
class SongClock {
 public:
  virtual ~SongClock() = default;
  virtual int NowMs() = 0;
};

// Milliseconds of 16-bit stereo at `sampleRate` in `bytes`, rounded down.
int64_t BytesToMs(uint64_t bytes, int sampleRate);

}  // namespace vantoris
