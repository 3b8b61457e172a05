/*
 * Lays out and draws the strip, and turns mouse positions back into bars and clock times.
 * StripLayout holds the arithmetic between milliseconds, columns and rows, which both drawing and
 * hit testing use, so a click finds what is seen there. SetProduction turns timeline entries into
 * bars in clock time, and BarAt and DrawBars walk them in the same order. SetWindow supplies the
 * window size and run length, and needs to be called before drawing; the view survives later calls
 * unless the length changes.
 */
#include "preview/timeline_strip.h"

#include <GL/gl.h>

#include <algorithm>
#include <set>

#include "preview/entry_names.h"
#include "preview/window_pass.h"
#include "render/show_frame.h"
#include "render/timeline.h"
#include "shell/show_clock.h"

namespace vantoris::preview {

namespace {

constexpr int kSecondsLabelEvery = 10;

struct Rgba {
  float r, g, b, a;
};

Rgba KindColor(int kind) {
  switch (kind) {
    case kKindRectangle: return {0.30f, 0.45f, 0.75f, 0.9f};
    case kKindSceneView: return {0.25f, 0.60f, 0.30f, 0.9f};
    case kKindClear: return {0.45f, 0.45f, 0.45f, 0.9f};
    case kKindCapture: return {0.80f, 0.55f, 0.15f, 0.9f};
    case kKindZoomEcho: return {0.55f, 0.30f, 0.70f, 0.9f};
    case kKindDistortion: return {0.75f, 0.25f, 0.25f, 0.9f};
    default: return {0.5f, 0.5f, 0.5f, 0.9f};
  }
}

void Fill(float x0, float y0, float x1, float y1, const Rgba& c) {
  glColor4f(c.r, c.g, c.b, c.a);
  DrawRectangle(x0, y0, x1, y1);
}

// The half-pixel inset puts the lines through pixel centres, inside the rectangle that Fill covers
// with the same corners.
void Outline(float x0, float y0, float x1, float y1, const Rgba& c) {
  glColor4f(c.r, c.g, c.b, c.a);
  glBegin(GL_LINE_LOOP);
  glVertex2f(x0 + 0.5f, y0 + 0.5f);
  glVertex2f(x1 - 0.5f, y0 + 0.5f);
  glVertex2f(x1 - 0.5f, y1 - 0.5f);
  glVertex2f(x0 + 0.5f, y1 - 0.5f);
  glEnd();
}

// Text clipped to [x0, x1) across, in window pixels (y down).
void ClippedText(const TextLine& text, float x, float y, int x0, int x1, int windowHeight, int rowHeight) {
  // Too narrow to read; this also keeps a negative width from glScissor, which would reject it.
  if (x1 - x0 < 6) return;
  glEnable(GL_SCISSOR_TEST);
  // The scissor box counts from the window's bottom: in a window 600 high, a 16-pixel row at y 500
  // starts at 600 - 500 - 16 = 84.
  glScissor(x0, windowHeight - static_cast<int>(y) - rowHeight, x1 - x0, rowHeight);
  text.Draw(x, y - 2);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace

// Sizes are raised to at least 1, as the conversions divide by the width and the view's span. With
// height 600, margin 20 and 3 layers, bottom is 580 and top is 580 - (2 + 3) * 16 = 500.
void StripLayout::Set(int windowWidth, int windowHeight, int layerRows, int lengthMs, int marginBelow) {
  windowWidth_ = std::max(1, windowWidth);
  windowHeight_ = std::max(1, windowHeight);
  layerRows_ = std::max(1, layerRows);
  // Compared before lengthMs_ is overwritten: only a new length resets the view, so a zoom
  // outlasts a window resize or a reload.
  if (std::max(1, lengthMs) != lengthMs_) viewFrom_ = 0, viewTo_ = std::max(1, lengthMs);
  lengthMs_ = std::max(1, lengthMs);
  bottom_ = std::max(1, windowHeight_ - std::max(0, marginBelow));
  top_ = std::max(0, bottom_ - (kRulerRows + layerRows_) * kRowHeight);
}

// With the top at 500, y 532 gives 32 / 16 - 2 = row 0, while 500 to 531 is the ruler and gives
// -1.
int StripLayout::RowAt(int y) const {
  const int row = (y - top_) / kRowHeight - kRulerRows;
  return y >= top_ && row >= 0 && row < layerRows_ ? row : -1;
}

// The span is settled first and then pushed inside the run, so a view past the end moves instead
// of shrinking: 59500 to 61500 of 60000 becomes 58000 to 60000. The inner minimum keeps the limits
// in order for a run shorter than a second.
void StripLayout::SetView(int fromMs, int toMs) {
  constexpr int kShortestMs = 1000;
  const int span = std::clamp(toMs - fromMs, std::min(kShortestMs, lengthMs_), lengthMs_);
  viewFrom_ = std::clamp(fromMs, 0, lengthMs_ - span);
  viewTo_ = viewFrom_ + span;
}

int StripLayout::ColumnOf(int ms) const {
  const long long scaled = static_cast<long long>(ms - viewFrom_) * windowWidth_;
  const long long span = viewTo_ - viewFrom_;
  // Rounded down, also left of the view.
  return static_cast<int>(scaled >= 0 ? scaled / span : -((-scaled + span - 1) / span));
}

// Rounds up, to the first millisecond that ColumnOf puts in column x. At width 1000 over 2500 ms,
// column 1 starts at 3: 2 ms still falls in column 0.
int StripLayout::MsAtColumn(int x) const {
  const long long scaled = static_cast<long long>(x) * (viewTo_ - viewFrom_);
  return viewFrom_ + static_cast<int>((scaled + windowWidth_ - 1) / windowWidth_);
}

int SnapToMusic(const MusicMap& map, int fromMs, int toMs) {
  int best = -1, bestRank = -1;
  // Begins at the first row start not before fromMs, stepping on when the row at fromMs began
  // earlier.
  for (int ms = map.RowStep(fromMs, 0) < fromMs ? map.RowStep(fromMs, 1) : map.RowStep(fromMs, 0);
       ms >= fromMs && ms < toMs;) {
    const PlayedTick tick = map.TickAt(ms);
    const int rank = tick.row == 0 ? 3 : tick.row % 16 == 0 ? 2 : tick.row % 4 == 0 ? 1 : 0;
    // Strictly greater, so the earliest of equal places wins: rows 12, 16 and 20 rank 1, 2 and 1,
    // and row 16 is taken.
    if (rank > bestRank) best = ms, bestRank = rank;
    const int next = map.RowStep(ms, 1);
    if (next <= ms) break;
    ms = next;
  }
  if (best >= 0) return best;
  const int middle = fromMs + (toMs - fromMs) / 2;
  const int before = map.RowStep(middle, 0), after = map.RowStep(middle, 1);
  // With the middle at 970 and rows at 900 and 1020, the later one is 50 away against 70 and wins.
  // A tie goes to the earlier row, as does a step that finds no later one.
  return after > middle && after - middle < middle - before ? after : before;
}

void TimelineStrip::SetProduction(const Production& production, const SourceIndex& index) {
  const std::vector<const TimelineEntry*> entries = TimelineEntries(production);
  std::set<int> layers;
  for (const TimelineEntry* e : entries) layers.insert(e->layer);
  layers_.assign(layers.begin(), layers.end());
  loopMs_ = production.length.loopMs;
  bars_.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    const TimelineEntry& e = *entries[i];
    // layers_ is sorted without duplicates, so the position found is the row: with layers 0, 5 and
    // 9, layer 5 is row 1.
    const int row = static_cast<int>(std::lower_bound(layers_.begin(), layers_.end(), e.layer) - layers_.begin());
    const std::string label = EntryLabel(e, index);
    // The clock shows timeline time t at t, t + length, t + 2 length, ...
    const ShowLength& length = production.length;
    // An entry's end is inclusive, hence the + 1. With a loop of 60000 and an end of 90000, an
    // entry from 20000 to 39999 gives bars [20000, 40000) and [80000, 90000), the second cut at
    // the show's end.
    for (int base = 0; base < length.endMs; base += length.loopMs) {
      const int from = base + std::max(e.start, 0);
      const int to = base + std::min(e.end + 1, length.loopMs);
      if (to > from && from < length.endMs)
        bars_.push_back({static_cast<int>(i), row, from, std::min(to, length.endMs), e.kind, label});
    }
  }
  // Only the number of rows may have changed; the rest is passed back as it was, which moves the
  // top and leaves the view alone.
  layout_.Set(layout_.width(), layout_.windowHeight(), static_cast<int>(layers_.size()), layout_.lengthMs(),
              layout_.marginBelow());
}

void TimelineStrip::SetWindow(int windowWidth, int windowHeight, int lengthMs, int marginBelow) {
  layout_.Set(windowWidth, windowHeight, static_cast<int>(layers_.size()), lengthMs, marginBelow);
}

const StripBar* TimelineStrip::BarAt(int x, int y) const {
  const int row = layout_.RowAt(y);
  if (row < 0 || !layout_.Contains(x, y)) return nullptr;
  const int from = layout_.MsAtColumn(x), to = layout_.MsAtColumn(x + 1);
  const StripBar* found = nullptr;
  for (const StripBar& bar : bars_)  // the last one drawn is the one on top
    if (bar.row == row && bar.fromMs < std::max(to, from + 1) && bar.toMs > from) found = &bar;
  return found;
}

// Keeps one TextLine per text, set up on first use and then drawn again each frame. Colour is not
// part of it: callers set it before drawing.
TextLine& TimelineStrip::Label(const std::string& text) {
  std::unique_ptr<TextLine>& line = labels_[text];
  if (!line) {
    line = std::make_unique<TextLine>();
    line->Set(text);
  }
  return *line;
}

void TimelineStrip::DrawRuler(const MusicMap& map) {
  const StripLayout& l = layout_;
  const float top = static_cast<float>(l.top()), mid = top + StripLayout::kRowHeight;
  const float bottom = mid + StripLayout::kRowHeight;
  // Orders (long ticks, numbered), bars of 16 rows (short ticks) where they are apart enough.
  const int first = map.RowStep(l.viewFrom(), 0);
  // The width of 16 rows in pixels, measured once at the left edge and used for the whole ruler.
  const int rowsApart = l.ColumnOf(map.RowStep(first, 16)) - l.ColumnOf(first);
  for (int ms = first, guard = 0; ms < l.viewTo() && guard < 100000; ++guard) {
    const PlayedTick tick = map.TickAt(ms);
    const float x = static_cast<float>(l.ColumnOf(ms));
    if (tick.row == 0) {
      Fill(x, top, x + 1, bottom, {0.9f, 0.9f, 0.9f, 0.9f});
      glColor4f(0.9f, 0.9f, 0.9f, 1);
      Label(std::to_string(tick.order)).Draw(x + 3, top - 2);
    } else if (tick.row % 16 == 0 && rowsApart >= 4) {
      Fill(x, mid - 5, x + 1, mid, {0.7f, 0.7f, 0.7f, 0.8f});
    }
    const int next = map.RowStep(ms, 1);
    if (next <= ms) break;
    ms = next;
  }
  // Seconds labelled every ten, or every one when the view is short enough to have room.
  const int labelEvery = l.viewTo() - l.viewFrom() > 20000 ? kSecondsLabelEvery : 1;
  // The first second may lie left of the window; its tick is then outside, but its label can still
  // reach in.
  for (int s = l.viewFrom() / 1000; s * 1000 < l.viewTo(); ++s) {
    const float x = static_cast<float>(l.ColumnOf(s * 1000));
    const bool labelled = s % labelEvery == 0;
    Fill(x, bottom - (labelled ? 8 : 3), x + 1, bottom, {0.6f, 0.8f, 1.0f, 0.8f});
    if (labelled) {
      glColor4f(0.6f, 0.8f, 1.0f, 1);
      Label(std::to_string(s) + "s").Draw(x + 3, mid - 2);
    }
  }
}

void TimelineStrip::DrawBars(const StripMarks& marks) {
  const StripLayout& l = layout_;
  for (const StripBar& bar : bars_) {
    if (bar.toMs <= l.viewFrom() || bar.fromMs >= l.viewTo()) continue;
    // Bars running past the window stop one pixel outside it, which hides their outline there and
    // keeps the label at the visible left edge. A very short bar still gets one pixel.
    const int x0 = std::max(-1, l.ColumnOf(bar.fromMs)), x1 = std::min(l.width() + 1, std::max(x0 + 1, l.ColumnOf(bar.toMs)));
    const float y0 = static_cast<float>(l.RowTop(bar.row)) + 1, y1 = y0 + StripLayout::kRowHeight - 2;
    // The muted list may be shorter than the entries; those beyond it count as not muted. A solo
    // entry dims the others, but does not lift its own mute.
    const bool muted = (bar.entry < static_cast<int>(marks.muted.size()) && marks.muted[bar.entry]) ||
                       (marks.solo >= 0 && marks.solo != bar.entry);
    Rgba c = KindColor(bar.kind);
    if (muted) c = {c.r * 0.35f, c.g * 0.35f, c.b * 0.35f, 0.8f};
    Fill(static_cast<float>(x0), y0, static_cast<float>(x1), y1, c);
    Outline(static_cast<float>(x0), y0, static_cast<float>(x1), y1,
            bar.entry == marks.solo ? Rgba{1, 1, 0.3f, 1} : Rgba{0, 0, 0, 0.6f});
    glColor4f(1, 1, 1, muted ? 0.5f : 1);
    ClippedText(Label(bar.label), static_cast<float>(x0 + 2), y0, x0 + 1, x1 - 1, l.windowHeight(),
                StripLayout::kRowHeight);
  }
}

// Later parts cover earlier ones, so the playhead is drawn after the bars and shading. The
// WindowPass must live until the end, since the drawing here is in its window pixels.
void TimelineStrip::Draw(const MusicMap& map, const StripMarks& marks) {
  const StripLayout& l = layout_;
  const WindowPass pass(l.width(), l.windowHeight());

  const float top = static_cast<float>(l.top()), bottom = static_cast<float>(l.bottom());
  Fill(0, top, static_cast<float>(l.width()), bottom, {0, 0, 0, 0.65f});
  DrawRuler(map);
  DrawBars(marks);
  // Without an end after the start, only a thin line marks the start; an end alone draws nothing.
  if (marks.loopStart && marks.loopEnd && *marks.loopEnd > *marks.loopStart)
    Fill(static_cast<float>(l.ColumnOf(*marks.loopStart)), top, static_cast<float>(l.ColumnOf(*marks.loopEnd)),
         bottom, {1, 0.9f, 0.2f, 0.22f});
  else if (marks.loopStart)
    Fill(static_cast<float>(l.ColumnOf(*marks.loopStart)), top, l.ColumnOf(*marks.loopStart) + 1.0f, bottom,
         {1, 0.9f, 0.2f, 0.8f});
  // The timeline's loop point, and the end of the show at the right edge.
  const float loopX = static_cast<float>(l.ColumnOf(loopMs_));
  Fill(loopX, top, loopX + 1, bottom, {0.2f, 0.9f, 0.9f, 0.9f});
  Fill(static_cast<float>(l.width() - 2), top, static_cast<float>(l.width()), bottom, {0.2f, 0.9f, 0.9f, 0.9f});
  const float play = static_cast<float>(l.ColumnOf(marks.clockMs));
  Fill(play - 1, top, play + 1, bottom, {1, 1, 1, 1});

  if (!marks.hoverText.empty()) {
    hover_.Set(marks.hoverText);
    const float y = top - kLineHeight - 2;
    float x = marks.mouseX ? static_cast<float>(*marks.mouseX) + 8 : 4;
    // The left limit is applied last, so a text wider than the window starts at 0 and loses its
    // end, not its beginning.
    x = std::max(0.0f, std::min(x, static_cast<float>(l.width() - hover_.width() - 8)));
    Fill(x, y, x + hover_.width() + 6, top, {0, 0, 0, 0.8f});
    glColor4f(1, 1, 1, 1);
    hover_.Draw(x + 3, y + 1);
  }
}

}  // namespace vantoris::preview
