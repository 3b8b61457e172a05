/*
 * Plays a module once offline into a list of ticks in time order, then answers questions about a
 * clock value by binary search in that list. Row and order starts are indices into the same list,
 * so Build replaces the three together, and a refused module leaves the old ones in place. Before
 * a successful Build the queries give an empty tick, or the clock held at 0 or above.
 */
#include "preview/music_map.h"

#include <algorithm>

namespace vantoris::preview {

std::string FormatPosition(int order, int row, int tick) {
  return std::to_string(order) + ":" + std::to_string(row) + "+" + std::to_string(tick);
}

bool MusicMap::Build(const uint8_t* module, size_t size, int untilMs, MusicClock* clock, std::string* error) {
  constexpr int kLongestPassMs = 30 * 60 * 1000;
  std::vector<PlayedTick> ticks;
  bool restarted = false;
  // A tick is stored before the limit is tested, so the last one may lie at or past untilMs. With
  // untilMs 60000, a song that restarts at 45000 runs on to 60000, and one that restarts at 90000
  // ends with that tick.
  auto keep = [&](const PlayedTick& tick) {
    ticks.push_back(tick);
    restarted = restarted || tick.restarted;
    return !restarted || tick.timeMs < untilMs;
  };
  if (!PlaySongTicks(module, size, kLongestPassMs, keep, error)) return false;
  if (clock) clock->Build(ticks);
  ticks_ = std::move(ticks);
  rowStarts_.clear();
  orderStarts_.clear();
  for (size_t i = 0; i < ticks_.size(); ++i) {
    if (ticks_[i].tick != 0) continue;
    // Rows of orders 3, 3, 4 open runs at the first and third: an order that follows itself stays
    // one run.
    const bool newOrder = rowStarts_.empty() || ticks_[rowStarts_.back()].order != ticks_[i].order;
    rowStarts_.push_back(i);
    if (newOrder) orderStarts_.push_back(i);
  }
  return true;
}

PlayedTick MusicMap::TickAt(int clockMs) const {
  if (ticks_.empty()) return PlayedTick{};
  auto after = std::upper_bound(ticks_.begin(), ticks_.end(), clockMs,
                                [](int ms, const PlayedTick& tick) { return ms < tick.timeMs; });
  return after == ticks_.begin() ? ticks_.front() : *(after - 1);
}

std::string MusicMap::PositionText(int clockMs) const {
  const PlayedTick tick = TickAt(clockMs);
  return FormatPosition(tick.order, tick.row, tick.tick);
}

int MusicMap::Step(const std::vector<size_t>& starts, int clockMs, int delta) const {
  if (starts.empty()) return std::max(0, clockMs);
  // The run playing now: the last start at or before the clock.
  auto after = std::upper_bound(starts.begin(), starts.end(), clockMs,
                                [&](int ms, size_t index) { return ms < ticks_[index].timeMs; });
  // With starts at 0, 120 and 240, clock 130 and delta -1, the run playing is 1 and the result is
  // 0. A clock before the first start counts as run 0.
  const long current = after == starts.begin() ? 0 : static_cast<long>(after - starts.begin()) - 1;
  const long target = std::clamp<long>(current + delta, 0, static_cast<long>(starts.size()) - 1);
  return ticks_[starts[static_cast<size_t>(target)]].timeMs;
}

int MusicMap::RowStep(int clockMs, int delta) const { return Step(rowStarts_, clockMs, delta); }
int MusicMap::OrderStep(int clockMs, int delta) const { return Step(orderStarts_, clockMs, delta); }

}  // namespace vantoris::preview
