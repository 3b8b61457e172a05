// Drawing a run of the show frame after frame, each as the live loop draws it at that frame's
// clock, and handing each picture on (to an encoder or to PNG files). The work overlaps: while a
// frame is drawn, the ones before it are read back (pixel buffer objects) and handed on by a writer
// thread. The time each part takes is kept, for progress lines and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/production.h"
#include "offline/headless_display.h"
#include "render/render_state.h"
#include "video/frame_writer.h"
#include "video/show_run.h"

namespace vantoris {

struct FrameTimes {
  int64_t frames = 0;        // handed on
  int64_t warmUpFrames = 0;  // drawn before the window and dropped
  // The drawing thread's time: issuing the drawing, reading pictures back, waiting for the writer.
  double drawSeconds = 0;
  double readBackSeconds = 0;
  double waitSeconds = 0;
  // The writer thread's time in the sink (encoding, or writing files), beside the drawing.
  double outputSeconds = 0;
};

using FrameProgress = std::function<void(int64_t done, int64_t total, const FrameTimes& times)>;

// Draws the frames of `window` and hands each to `sink` on the writer thread, in order. A window
// that does not start the run is preceded by the frames its pictures depend on (FirstFrameToDraw),
// drawn but not handed on, so that every picture equals a render's from the start.
bool DrawShowFrames(HeadlessDisplay& display, RenderState& state, const Production& production,
                    const ShowRun& run, FrameWindow window, const FrameSink& sink,
                    const FrameProgress& progress, FrameTimes* times, std::string* error);

// A picture as the framebuffer holds it (rows bottom first) as the screen shows it: rows top
// first, alpha opaque.
void ToScreenRows(const uint8_t* bottomUpRgba, int width, int height, uint8_t* topDownRgba);

}  // namespace vantoris
