// The show in real time, for rendering it at a steady frame rate.
//
// At real time T the live loop reads its clock as the song time recorded for the block the sound
// device is playing at T, plus 20 ms, and it stops after drawing the first frame whose clock has
// reached the production's end (89290 ms for the show's own: about 94 s, as the song clock runs
// about 5 % slower than real time).
//
// Offline the song plays on a device advanced by hand (OfflineSongRenderer, the same block mixing
// the show hears): frame i of a video at `fps` frames per second lies at audio frame
// i * sampleRate / fps, and its clock is read once the device has reached that frame. The run is
// every frame up to and including the first whose clock reaches the end; its sound lasts as long as
// its frames do, so the last picture is on screen for one frame's time like the others.
//
// Smooth placement gives each frame its own song time instead: the time of the moment heard,
// between the records of the block before and the block being played, by how many of the block's
// frames have been played, plus the same lead. At 60 frames a second every frame then shows a
// moment of its own, where the block clock (20 ms steps) shows 50 a second, repeating every sixth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/production.h"

namespace vantoris {

constexpr int kVideoSampleRate = 44100;      // the show opens its sound output at this rate
constexpr int kShowVideoFps = 60;            // the default frame rate of a rendered show
constexpr int64_t kMaxShowRunSeconds = 600;  // a module whose clock is slower than this is refused

constexpr int64_t AudioFrameOfVideoFrame(int64_t frame, int fps, int sampleRate) {
  return frame * sampleRate / fps;
}

struct ShowRun {
  int fps = 60;
  int sampleRate = kVideoSampleRate;
  std::vector<int> clockMs;    // the clock of every frame; only the last one has reached the end
  std::vector<int16_t> sound;  // stereo, interleaved: AudioFrameOfVideoFrame(frames()) frames

  int64_t frames() const { return static_cast<int64_t>(clockMs.size()); }
  // Real time from the start to the end of the last frame, rounded up to a millisecond.
  int64_t durationMs() const { return (frames() * 1000 + fps - 1) / fps; }
};

enum class FramePlacement {
  kBlockClock,  // the clock the live loop reads: the record of the block being played
  kSmooth,      // the song time heard at the frame's moment
};

// Plays `module` from its start and follows the clock frame by frame to the end of the show.
// False with one line in `error` when the module is refused or its clock never gets there.
bool RenderShowRun(const uint8_t* module, size_t size, int fps, int sampleRate, ShowRun* run,
                   std::string* error, FramePlacement placement = FramePlacement::kBlockClock,
                   int endMs = kShowEndMs);

// The frames [first, end) of a run whose times lie in [fromMs, toMs) of real time.
struct FrameWindow {
  int64_t first = 0;
  int64_t end = 0;
  int64_t count() const { return end - first; }
};
FrameWindow FramesBetween(int64_t fromMs, int64_t toMs, int fps, int64_t runFrames);
// The frames of a run whose clock lies in [fromMs, toMs) (the clock never runs back, so they follow
// one another).
FrameWindow FramesInClockWindow(const ShowRun& run, int fromMs, int toMs);

}  // namespace vantoris
