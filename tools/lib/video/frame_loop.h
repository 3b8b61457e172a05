// Drawing a run of the show frame after frame, each as the live loop draws it at that frame's
// clock, and handing each picture on (to an encoder or to PNG files). The time spent drawing,
// reading back and handing on is kept, for progress lines and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "loader/production.h"
#include "platform/headless_display.h"
#include "render/render_state.h"
#include "video/show_run.h"

namespace vantoris {

struct FrameTimes {
  int64_t frames = 0;
  double drawSeconds = 0;
  double readBackSeconds = 0;
  double outputSeconds = 0;  // handing pictures on: encoding, or writing files
};

// Receives frame `frame` of the run as RGBA rows, top row first, alpha opaque. False (with one line
// in `error`) stops the loop.
using FrameSink = std::function<bool(int64_t frame, const std::vector<uint8_t>& rgba, std::string* error)>;
using FrameProgress = std::function<void(int64_t done, int64_t total, const FrameTimes& times)>;

// Draws the frames of `window`. A window that does not start the run is preceded by the frame
// before it, drawn but not handed on, so that what a frame keeps for the next (the last camera,
// captures) is as the live loop would have left it.
bool DrawShowFrames(HeadlessDisplay& display, RenderState& state, const Production& production,
                    const ShowRun& run, FrameWindow window, const FrameSink& sink,
                    const FrameProgress& progress, FrameTimes* times, std::string* error);

}  // namespace vantoris
