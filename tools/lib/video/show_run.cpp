#include "video/show_run.h"

#include <algorithm>

#include "offline/offline_render.h"
#include "shell/show_clock.h"

namespace vantoris {

namespace {

void RenderInto(OfflineSongRenderer& song, int64_t untilFrame, std::vector<int16_t>& sound) {
  const int64_t frames = untilFrame - song.framesHeard();
  if (frames <= 0) return;
  const size_t at = sound.size();
  sound.resize(at + static_cast<size_t>(frames) * 2);
  song.Render(sound.data() + at, frames);
}

// The song time heard at audio frame `at`: between the record of the block before the one being
// played (the time that block began with; 0 before the first) and the record of the block being
// played, by how far into the block `at` lies.
class HeardSongTime {
 public:
  explicit HeardSongTime(OfflineSongRenderer& song) : song_(song), blockFrames_(song.blockFrames()) {}

  int At(int64_t at, std::vector<int16_t>& sound) {
    const int64_t block = at / blockFrames_;
    for (; seenBlock_ < block; ++seenBlock_) {
      RenderInto(song_, (seenBlock_ + 1) * blockFrames_, sound);
      before_ = after_;
      after_ = song_.SongTimeMs();
    }
    const int64_t into = at - block * blockFrames_;
    return before_ + static_cast<int>((after_ - before_) * into / blockFrames_);
  }

 private:
  OfflineSongRenderer& song_;
  int64_t blockFrames_;
  int64_t seenBlock_ = -1;
  int before_ = 0, after_ = 0;
};

}  // namespace

bool RenderShowRun(const uint8_t* module, size_t size, int fps, int sampleRate, ShowRun* run,
                   std::string* error, FramePlacement placement, int endMs) {
  OfflineSongRenderer song;
  if (!song.Open(module, size, sampleRate, error)) return false;
  run->fps = fps;
  run->sampleRate = sampleRate;
  run->clockMs.clear();
  run->sound.clear();
  const int64_t maxFrames = kMaxShowRunSeconds * fps;
  HeardSongTime heard(song);
  for (int64_t frame = 0;; ++frame) {
    if (frame >= maxFrames) {
      if (error)
        *error = "the music's clock does not reach " + std::to_string(endMs) + " ms within " +
                 std::to_string(kMaxShowRunSeconds) + " s";
      return false;
    }
    const int64_t at = AudioFrameOfVideoFrame(frame, fps, sampleRate);
    const int songMs = placement == FramePlacement::kSmooth ? heard.At(at, run->sound) : -1;
    RenderInto(song, at, run->sound);
    const int clockMs = (placement == FramePlacement::kSmooth ? songMs : song.SongTimeMs()) + kClockLeadMs;
    run->clockMs.push_back(clockMs);
    if (clockMs >= endMs) break;
  }
  RenderInto(song, AudioFrameOfVideoFrame(run->frames(), fps, sampleRate), run->sound);
  return true;
}

FrameWindow FramesBetween(int64_t fromMs, int64_t toMs, int fps, int64_t runFrames) {
  // Frame i is at i * 1000 / fps ms; the first at or after a time t is ceil(t * fps / 1000).
  auto firstAtOrAfter = [fps](int64_t ms) { return (ms * fps + 999) / 1000; };
  FrameWindow window;
  window.first = std::min(firstAtOrAfter(std::max<int64_t>(fromMs, 0)), runFrames);
  window.end = std::clamp(firstAtOrAfter(toMs), window.first, runFrames);
  return window;
}

FrameWindow FramesInClockWindow(const ShowRun& run, int fromMs, int toMs) {
  FrameWindow window;
  window.first = std::lower_bound(run.clockMs.begin(), run.clockMs.end(), fromMs) - run.clockMs.begin();
  window.end = std::max(window.first, static_cast<int64_t>(std::lower_bound(run.clockMs.begin(), run.clockMs.end(), toMs) -
                                                            run.clockMs.begin()));
  return window;
}

}  // namespace vantoris
