#include "video/frame_history.h"

#include <algorithm>
#include <map>

#include "model/scene.h"
#include "render/scene_render.h"
#include "render/show_frame.h"

namespace vantoris {

namespace {

constexpr int64_t kNever = -1;

// What the frames so far have left, as the frame that left it.
struct Leftovers {
  int64_t capture[kCaptureSlotCount];
  int64_t keyedView = kNever;
  // Per scene: the last frame that animated it with each animation set.
  std::map<const Scene*, std::map<int, int64_t>> animated;
  Leftovers() { std::fill(std::begin(capture), std::end(capture), kNever); }
};

bool InWindow(const TimelineEntry& entry, int time) { return entry.start <= time && time <= entry.end; }

// Frame `frame` depends on `on` (when it is an earlier frame).
void Need(int64_t on, int64_t frame, int64_t& earliest) {
  if (on != kNever && on < frame) earliest = std::min(earliest, on);
}

int64_t SceneViewNeeds(const RenderState& state, const TimelineEntry& entry, int64_t frame, Leftovers& left) {
  int64_t earliest = frame;
  const Scene* scene = entry.scene;
  if (!scene || !entry.camera) return earliest;  // draws nothing and changes nothing
  const bool animated = scene->id >= 0 && scene->id < kSceneIdLimit && state.sceneAnimEnabled[scene->id];
  if (animated) {
    std::map<int, int64_t>& sets = left.animated[scene];
    const bool carries = HierarchyKeepsMatrices(*scene);
    if (carries || AnimationKeepsColours(*scene, entry.animSet))
      for (const auto& [setId, when] : sets)
        if (carries || setId != entry.animSet) Need(when, frame, earliest);
    sets[entry.animSet] = frame;
  }
  if (CameraHasKeys(*entry.camera)) {
    left.keyedView = frame;
  } else {
    Need(left.keyedView, frame, earliest);
  }
  return earliest;
}

}  // namespace

std::vector<int64_t> EarliestFramesNeeded(const RenderState& state, const TimelineEntry* timeline,
                                          const std::vector<int>& clockMs, int64_t end) {
  end = std::min<int64_t>(end, static_cast<int64_t>(clockMs.size()));
  std::vector<int64_t> earliest(static_cast<size_t>(std::max<int64_t>(end, 0)));
  Leftovers left;
  for (int64_t frame = 0; frame < end; ++frame) {
    const int time = clockMs[static_cast<size_t>(frame)] % kTimelineLengthMs;  // as DrawShowFrame
    int64_t needs = frame;
    for (const TimelineEntry* entry = timeline; entry; entry = entry->next) {
      if (!InWindow(*entry, time)) continue;
      const bool slotted = entry->textureId >= 0 && entry->textureId < kCaptureSlotCount;
      switch (entry->kind) {
        case kKindSceneView:
          needs = std::min(needs, SceneViewNeeds(state, *entry, frame, left));
          break;
        case kKindCapture:
          if (slotted) left.capture[entry->textureId] = frame;
          break;
        case kKindZoomEcho:
        case kKindDistortion:
          if (slotted) Need(left.capture[entry->textureId], frame, needs);
          break;
        default:
          break;
      }
    }
    earliest[static_cast<size_t>(frame)] = needs;
  }
  return earliest;
}

int64_t FirstFrameToDraw(const RenderState& state, const TimelineEntry* timeline,
                         const std::vector<int>& clockMs, FrameWindow window) {
  if (window.count() <= 0) return window.first;
  const std::vector<int64_t> earliest = EarliestFramesNeeded(state, timeline, clockMs, window.end);
  // Every frame drawn must itself come out right, so the frames it needs are drawn too.
  int64_t first = window.first;
  int64_t needed = *std::min_element(earliest.begin() + first, earliest.end());
  while (needed < first) {
    const int64_t from = needed;
    needed = std::min(needed, *std::min_element(earliest.begin() + from, earliest.begin() + first));
    first = from;
  }
  return first;
}

std::vector<int> ClocksLeadingTo(const RenderState& state, const TimelineEntry* timeline, int clockMs, int stepMs) {
  std::vector<int> steps;
  for (int t = clockMs % stepMs; t <= clockMs; t += stepMs) steps.push_back(t);
  const int64_t last = static_cast<int64_t>(steps.size()) - 1;
  const int64_t first = std::min(std::max<int64_t>(last - 1, 0), FirstFrameToDraw(state, timeline, steps, {last, last + 1}));
  return std::vector<int>(steps.begin() + first, steps.end());
}

}  // namespace vantoris
