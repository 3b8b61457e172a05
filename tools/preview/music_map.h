// Where the music is at any clock value, and the places the transport steps to: every tick the
// player starts, in playing order, with its song time (the clock values the production compiler
// gives musical positions), over the length of the show and a little beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/music_clock.h"

namespace vantoris::preview {

class MusicMap {
 public:
  // Plays the module offline up to `untilMs` of song time, and on to the end of its first pass
  // when that is later. `clock` (when given) receives the production compiler's positions from the
  // same play. False with the reason when the module is refused.
  bool Build(const uint8_t* module, size_t size, int untilMs, MusicClock* clock, std::string* error);

  // The tick playing at `clockMs`: the last one that starts at or before it.
  PlayedTick TickAt(int clockMs) const;
  // "order:row+tick" of the tick playing at `clockMs`.
  std::string PositionText(int clockMs) const;
  // The start of the row `delta` rows after (or, negative, before) the row playing at `clockMs`,
  // kept within the rows known.
  int RowStep(int clockMs, int delta) const;
  // The same for runs of one order (one pattern as played).
  int OrderStep(int clockMs, int delta) const;

 private:
  int Step(const std::vector<size_t>& starts, int clockMs, int delta) const;

  std::vector<PlayedTick> ticks_;
  std::vector<size_t> rowStarts_;    // indices into ticks_ of each row's first tick
  std::vector<size_t> orderStarts_;  // and of the first tick of each run of one order
};

// "order:row+tick".
std::string FormatPosition(int order, int row, int tick);

}  // namespace vantoris::preview
