/*
 * Works out, without drawing, the earliest past frame whose leftovers a timeline entry would use.
 * Entries that read carried state compare against the frames recorded in CarriedState, and entries
 * that write it replace those records, so calls must follow drawing order.
 */
#include "render/frame_carry.h"

#include <algorithm>

#include "render/scene_render.h"

namespace vantoris {

namespace {

// Frame `frame` depends on `on` (when it is an earlier frame).
void Need(int64_t on, int64_t frame, int64_t& earliest) {
  // State written in this same frame is made again when the frame is drawn, so it adds no
  // dependency.
  if (on != CarriedState::kNever && on < frame) earliest = std::min(earliest, on);
}

int64_t CarryThroughSceneView(CarriedState& carried, const RenderState& state, const TimelineEntry& entry,
                              int64_t frame) {
  int64_t earliest = frame;
  const Scene* scene = entry.scene;
  if (!scene || !entry.camera) return earliest;  // draws nothing and changes nothing
  const bool animated = scene->id >= 0 && scene->id < kSceneIdLimit && state.sceneAnimEnabled[scene->id];
  if (animated) {
    std::map<int, int64_t>& sets = carried.animated[scene];
    const bool keepsMatrices = HierarchyKeepsMatrices(*scene);
    // Kept matrices depend on each set played before; kept colours depend only on the other sets,
    // since this one gives its keyless objects no colour.
    if (keepsMatrices || AnimationKeepsColours(*scene, entry.animSet))
      for (const auto& [setId, when] : sets)
        if (keepsMatrices || setId != entry.animSet) Need(when, frame, earliest);
    // Stored after the reads: where matrices are kept and set 2 last played in frame 40, playing
    // it in frame 90 first finds 40, then records 90.
    sets[entry.animSet] = frame;
  }
  if (CameraHasKeys(*entry.camera)) {
    carried.keyedView = frame;
  } else {
    Need(carried.keyedView, frame, earliest);
  }
  return earliest;
}

}  // namespace

CarriedState::CarriedState() { std::fill(std::begin(capture), std::end(capture), kNever); }

int64_t CarryThroughEntry(CarriedState& carried, const RenderState& state, const TimelineEntry& entry,
                          int64_t frame) {
  int64_t earliest = frame;
  const bool slotted = entry.textureId >= 0 && entry.textureId < kCaptureSlotCount;
  switch (entry.kind) {
    case kKindSceneView:
      earliest = CarryThroughSceneView(carried, state, entry, frame);
      break;
    case kKindCapture:
      if (slotted) carried.capture[entry.textureId] = frame;
      break;
    case kKindZoomEcho:
    case kKindDistortion:
      if (slotted) Need(carried.capture[entry.textureId], frame, earliest);
      break;
    default:
      break;
  }
  return earliest;
}

}  // namespace vantoris
