/*
 * Finds how far before a wanted frame drawing has to start, by running the frame clocks through
 * the timeline. EarliestFramesNeeded records each frame's direct dependency, FirstFrameToDraw
 * follows those back until they reach no further, and ClocksLeadingTo applies that to a made-up
 * run ending at one clock.
 */
#include "video/frame_history.h"

#include <algorithm>

#include "render/frame_carry.h"
#include "render/show_frame.h"
#include "render/timeline.h"

namespace vantoris {

std::vector<int64_t> EarliestFramesNeeded(const RenderState& state, const TimelineEntry* timeline,
                                          const std::vector<int>& clockMs, int64_t end, int loopMs) {
  end = std::min<int64_t>(end, static_cast<int64_t>(clockMs.size()));
  std::vector<int64_t> earliest(static_cast<size_t>(std::max<int64_t>(end, 0)));
  // Passed from frame to frame, so the loop has to start at 0 and skip none, whatever window is
  // wanted.
  CarriedState carried;
  for (int64_t frame = 0; frame < end; ++frame) {
    const int time = clockMs[static_cast<size_t>(frame)] % loopMs;  // as DrawShowFrame
    int64_t needs = frame;
    for (const TimelineEntry* entry = timeline; entry; entry = entry->next)
      if (EntryShowsAt(*entry, time)) needs = std::min(needs, CarryThroughEntry(carried, state, *entry, frame));
    earliest[static_cast<size_t>(frame)] = needs;
  }
  return earliest;
}

int64_t FirstFrameToDraw(const RenderState& state, const TimelineEntry* timeline,
                         const std::vector<int>& clockMs, FrameWindow window, int loopMs) {
  // Also keeps min_element below from being given an empty range.
  if (window.count() <= 0) return window.first;
  const std::vector<int64_t> earliest = EarliestFramesNeeded(state, timeline, clockMs, window.end, loopMs);
  // Every frame drawn must itself come out right, so the frames it needs are drawn too.
  int64_t first = window.first;
  int64_t needed = *std::min_element(earliest.begin() + first, earliest.end());
  // If window 10..12 needs 8, frame 8 needs 5 and nothing needs less, `first` goes 10, 8, 5 and
  // stops.
  while (needed < first) {
    const int64_t from = needed;
    // Only the newly added frames are searched; `needed` already covers the later ones.
    needed = std::min(needed, *std::min_element(earliest.begin() + from, earliest.begin() + first));
    first = from;
  }
  return first;
}

std::vector<int> ClocksLeadingTo(const RenderState& state, const TimelineEntry* timeline, int clockMs, int stepMs,
                                 int loopMs) {
  std::vector<int> steps;
  // Starting at the remainder makes the last step land on clockMs: 100 with step 30 gives 10, 40,
  // 70, 100.
  for (int t = clockMs % stepMs; t <= clockMs; t += stepMs) steps.push_back(t);
  const int64_t last = static_cast<int64_t>(steps.size()) - 1;
  const int64_t first =
      std::min(std::max<int64_t>(last - 1, 0), FirstFrameToDraw(state, timeline, steps, {last, last + 1}, loopMs));
  return std::vector<int>(steps.begin() + first, steps.end());
}

}  // namespace vantoris
