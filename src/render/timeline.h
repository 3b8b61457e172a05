// Timeline playback: every entry whose window [start, end] holds the time is drawn, in list order,
// with its progress through the window; each entry's OpenGL attributes are restored after it.
#pragma once

#include "model/timeline_entry.h"
#include "render/render_state.h"

namespace vantoris {

// An entry's rectangle at some progress, in 640 x 480 units: (x0, y0) the top-left corner,
// (x1, y1) the exclusive bottom-right one.
struct EntryRect {
  float x0, y0, x1, y1;
};

struct Viewport {
  int x, y, width, height;
};

EntryRect InterpolateRect(const TimelineEntry& entry, float progress, int screenWidth);
// The window pixels under a rectangle, y counted upwards from the bottom as OpenGL does.
Viewport RectViewport(const EntryRect& rect, int screenWidth, int screenHeight);

// Whether the entry's window [start, end] holds the time, so that it is drawn.
inline bool EntryShowsAt(const TimelineEntry& entry, int time) { return entry.start <= time && time <= entry.end; }

void DrawTimeline(RenderState& state, const TimelineEntry* head, int time);
void DrawEntry(RenderState& state, const TimelineEntry& entry, float progress);
// A quad from corner (x0, y0) to (x1, y1) in the current projection, colour and texture.
void DrawRectangle(float x0, float y0, float x1, float y1);

}  // namespace vantoris
