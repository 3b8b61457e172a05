// The show's timing: the clock of a frame is the song's position plus a fixed lead, the timeline
// repeats every 60210 ms, and the show ends once the clock reaches 89290 ms (the whole timeline,
// then its first 29080 ms again).
#pragma once

#include <cstdint>

#include "render/show_frame.h"  // kTimelineLengthMs

namespace vantoris {

constexpr int kClockLeadMs = 20;
constexpr int kShowEndMs = 89290;
constexpr int kFrameSleepMs = 10;

// The timeline time drawn for a clock value.
constexpr int TimelineTimeMs(int clockMs) { return clockMs % kTimelineLengthMs; }

// Where the show's time comes from: the song's playing position in milliseconds.
class SongClock {
 public:
  virtual ~SongClock() = default;
  virtual int NowMs() = 0;
};

// Milliseconds of 16-bit stereo at `sampleRate` in `bytes`, rounded down.
int64_t BytesToMs(uint64_t bytes, int sampleRate);

}  // namespace vantoris
