#include "video/show_run.h"

#include <algorithm>

#include "music/offline_render.h"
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

}  // namespace

bool RenderShowRun(const uint8_t* module, size_t size, int fps, int sampleRate, ShowRun* run,
                   std::string* error) {
  OfflineSongRenderer song;
  if (!song.Open(module, size, sampleRate, error)) return false;
  run->fps = fps;
  run->sampleRate = sampleRate;
  run->clockMs.clear();
  run->sound.clear();
  const int64_t maxFrames = kMaxShowRunSeconds * fps;
  for (int64_t frame = 0;; ++frame) {
    if (frame >= maxFrames) {
      if (error)
        *error = "the music's clock does not reach " + std::to_string(kShowEndMs) + " ms within " +
                 std::to_string(kMaxShowRunSeconds) + " s";
      return false;
    }
    RenderInto(song, AudioFrameOfVideoFrame(frame, fps, sampleRate), run->sound);
    const int clockMs = song.SongTimeMs() + kClockLeadMs;
    run->clockMs.push_back(clockMs);
    if (clockMs >= kShowEndMs) break;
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

}  // namespace vantoris
