#include "video/frame_loop.h"

#include <GL/gl.h>

#include <chrono>

#include "render/show_frame.h"

namespace vantoris {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point& mark) {
  const Clock::time_point now = Clock::now();
  const double seconds = std::chrono::duration<double>(now - mark).count();
  mark = now;
  return seconds;
}

}  // namespace

bool DrawShowFrames(HeadlessDisplay& display, RenderState& state, const Production& production,
                    const ShowRun& run, FrameWindow window, const FrameSink& sink,
                    const FrameProgress& progress, FrameTimes* times, std::string* error) {
  FrameTimes local;
  FrameTimes& t = times ? *times : local;
  if (window.first > 0 && window.first <= run.frames())
    DrawShowFrame(state, production, run.clockMs[static_cast<size_t>(window.first - 1)]);
  for (int64_t frame = window.first; frame < window.end; ++frame) {
    Clock::time_point mark = Clock::now();
    DrawShowFrame(state, production, run.clockMs[static_cast<size_t>(frame)]);
    glFinish();  // so that the drawing is timed apart from the read-back
    t.drawSeconds += SecondsSince(mark);
    std::vector<uint8_t> pixels = display.ReadPixels();
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the screen shows no alpha
    t.readBackSeconds += SecondsSince(mark);
    const bool taken = sink(frame, pixels, error);
    t.outputSeconds += SecondsSince(mark);
    if (!taken) return false;
    ++t.frames;
    if (progress) progress(frame - window.first + 1, window.count(), t);
  }
  return true;
}

}  // namespace vantoris
