// The preview's timeline strip, along the bottom of the window: a ruler of the music's orders
// and rows over the seconds of the clock, the timeline's entries as bars (one row per layer,
// coloured by kind, labelled with their source names), the playhead, the loop stretch shaded, the
// timeline's own loop point and end, and the entry under the mouse named with its file:line.
//
// Clock milliseconds of the strip's view (the whole run, until the mouse wheel zooms in) run
// linearly across the window's width: column x holds the clock values
// [MsAtColumn(x), MsAtColumn(x + 1)). An entry draws at its timeline time and again wherever the
// clock passes the timeline's length and the timeline starts over, so its bars sit where the clock
// shows them. A click lands on the most musical place within the column under the mouse: an order's
// start before a bar's (16 rows), a bar's before a beat's (4 rows), a beat's before any row's.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/source_index.h"
#include "model/production.h"
#include "preview/music_map.h"
#include "preview/overlay.h"

namespace vantoris::preview {

struct StripBar {
  int entry;           // index in timeline order
  int row;             // layer row, 0 the top one
  int fromMs, toMs;    // clock values it covers, [fromMs, toMs)
  int kind;
  std::string label;
};

class StripLayout {
 public:
  static constexpr int kRowHeight = 16;
  static constexpr int kRulerRows = 2;  // orders and rows, then seconds

  // `marginBelow` pixels are left free under the strip (for the message bar).
  void Set(int windowWidth, int windowHeight, int layerRows, int lengthMs, int marginBelow);
  int top() const { return top_; }
  int bottom() const { return bottom_; }  // one past the strip's last row
  int windowHeight() const { return windowHeight_; }
  int marginBelow() const { return windowHeight_ - bottom_; }
  int width() const { return windowWidth_; }
  int lengthMs() const { return lengthMs_; }
  int viewFrom() const { return viewFrom_; }
  int viewTo() const { return viewTo_; }
  // Shows [fromMs, toMs) of the run across the width, kept inside it and at least a second long.
  void SetView(int fromMs, int toMs);
  int layerRows() const { return layerRows_; }
  int RowTop(int row) const { return top_ + (kRulerRows + row) * kRowHeight; }

  bool Contains(int x, int y) const { return y >= top_ && y < bottom_ && x >= 0 && x < windowWidth_; }
  // The layer row at y; -1 on the ruler or outside.
  int RowAt(int y) const;
  int ColumnOf(int ms) const;
  int MsAtColumn(int x) const;

 private:
  int windowWidth_ = 1, windowHeight_ = 1, top_ = 0, bottom_ = 1, layerRows_ = 1, lengthMs_ = 1;
  int viewFrom_ = 0, viewTo_ = 1;
};

// The row start to land on for a click in the clock range [fromMs, toMs) (see above); without a
// row start there, the nearest one.
int SnapToMusic(const MusicMap& map, int fromMs, int toMs);

struct StripMarks {
  int clockMs = 0;
  std::optional<int> loopStart, loopEnd;
  std::vector<bool> muted;  // per entry
  int solo = -1;
  std::optional<int> mouseX, mouseY;
  std::string hoverText;  // the entry under the mouse, or what a drag does
};

class TimelineStrip {
 public:
  // The bars of a production; call after every reload.
  void SetProduction(const Production& production, const SourceIndex& index);
  void SetWindow(int windowWidth, int windowHeight, int lengthMs, int marginBelow);
  void SetView(int fromMs, int toMs) { layout_.SetView(fromMs, toMs); }
  const StripLayout& layout() const { return layout_; }
  const std::vector<StripBar>& bars() const { return bars_; }
  // The bar under window pixel (x, y); null when none.
  const StripBar* BarAt(int x, int y) const;

  // Draws in window pixels over what is on screen, leaving OpenGL's state as it was.
  void Draw(const MusicMap& map, const StripMarks& marks);

 private:
  void DrawRuler(const MusicMap& map);
  void DrawBars(const StripMarks& marks);
  TextLine& Label(const std::string& text);

  StripLayout layout_;
  std::vector<StripBar> bars_;
  std::vector<int> layers_;  // the layer of each row
  int loopMs_ = 0;           // where the timeline starts over
  std::map<std::string, std::unique_ptr<TextLine>> labels_;
  TextLine hover_;
};

}  // namespace vantoris::preview
