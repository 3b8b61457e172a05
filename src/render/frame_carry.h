// What a frame of the show leaves for the frames after it: the one list of the state that drawing
// carries from frame to frame, kept beside the drawing code that reads and writes it. Everything
// else a frame draws comes from the production and the frame's own clock.
//  - the capture slots (RenderState::captureSlots): an echo or a distortion of a slot not captured
//    earlier in the same frame shows what the slot's last capture took, in the frame that made it;
//  - the last camera (RenderState::lastCamera): a scene view whose camera path has no keys uses the
//    camera of the last view whose path has keys, as evaluated in that view's frame;
//  - scene animation (each object's animMatrix and colour, kept in its scene): an object without
//    keys in the view's animation set keeps the colour the last set that gave it one left, and a
//    path object below a parent carries its animation matrix over from every earlier update of
//    its scene.
// CarriedState follows these pieces through a run by the frame that last wrote each, from the
// timeline alone, without drawing; a render that starts in the middle of a run (video --jobs, the
// tools' video/frame_history.h) learns from it which earlier frames it has to draw first. State
// that drawing starts to carry over must be added here, or such a render would differ from one
// drawn from the start.
#pragma once

#include <cstdint>
#include <map>

#include "model/scene.h"
#include "model/timeline_entry.h"
#include "render/render_state.h"

namespace vantoris {

struct CarriedState {
  static constexpr int64_t kNever = -1;
  CarriedState();

  int64_t capture[kCaptureSlotCount];  // the frame of each slot's last capture
  int64_t keyedView = kNever;          // the frame of the last view whose camera has keys
  // Per scene: the last frame that animated it with each animation set.
  std::map<const Scene*, std::map<int, int64_t>> animated;
};

// Notes what drawing `entry`, shown at the time of frame `frame`, reads from earlier frames and
// leaves for later ones. Returns the earliest earlier frame it reads from, or `frame` for none.
int64_t CarryThroughEntry(CarriedState& carried, const RenderState& state, const TimelineEntry& entry,
                          int64_t frame);

}  // namespace vantoris
