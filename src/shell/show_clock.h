// The show's timing: the clock of a frame is the song's position plus a fixed lead, and the show
// ends once the clock reaches 89290 ms (the 60210 ms timeline once, then its first 29080 ms again;
// the frame drawing wraps the timeline).
#pragma once

#include <cstdint>

namespace vantoris {

constexpr int kClockLeadMs = 20;
constexpr int kShowEndMs = 89290;
constexpr int kFrameSleepMs = 10;

// Where the show's time comes from: the song's playing position in milliseconds.
class SongClock {
 public:
  virtual ~SongClock() = default;
  virtual int NowMs() = 0;
};

class AudioDevice;

// The position of an audio device playing 16-bit stereo at `sampleRate`, from its byte count.
class AudioDeviceClock : public SongClock {
 public:
  AudioDeviceClock(const AudioDevice& device, int sampleRate) : device_(device), sampleRate_(sampleRate) {}
  int NowMs() override;

 private:
  const AudioDevice& device_;
  int sampleRate_;
};

// Milliseconds of 16-bit stereo at `sampleRate` in `bytes`, rounded down.
int64_t BytesToMs(uint64_t bytes, int sampleRate);

}  // namespace vantoris
