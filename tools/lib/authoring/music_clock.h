// Musical time for the production source: a position in the music, `order:row` with an optional
// `+ticks`, turned into the show clock's milliseconds.
//
// The show clock is the song time the player keeps while it mixes: every mixed piece adds its
// length in ms, truncated on its own, and a piece ends at every tick and at every 20 ms block. A
// position's time is the song time at the moment the player starts that tick, found by playing the
// module through the music engine itself (the same FillBlock path the show hears), so a cut written
// at "4:0" lands on the clock value at which order 4 starts. Only the first pass through the order
// list is recorded; a row that a pattern loop plays twice keeps the time of its first visit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantoris {

// One tick as the player starts it: the song time then, and the row it plays.
struct PlayedTick {
  int timeMs = 0;
  int order = 0;
  int row = 0;
  int tick = 0;            // within the row, from 0
  bool restarted = false;  // the song has gone back to an order it had already passed
};

// Plays the module offline from its start through the music engine and calls `visit` for every
// tick, in playing order, until `visit` returns false or the song time reaches `limitMs`. False,
// with the reason, when the module cannot be loaded.
bool PlaySongTicks(const uint8_t* module, size_t size, int limitMs,
                   const std::function<bool(const PlayedTick&)>& visit, std::string* error);

struct MusicPosition {
  int order = 0;
  int row = 0;
  int tick = 0;
};

// Parses "4:0", "2:32+3" (spaces allowed around '+'). False when the text is not of that form.
bool ParseMusicPosition(const std::string& text, MusicPosition& out);

class MusicClock {
 public:
  // Plays the module offline and records the time of every tick of its first pass through the
  // order list. False, with the reason, when the module cannot be loaded.
  bool Build(const uint8_t* module, size_t size, std::string* error);
  // The same from ticks in playing order, as PlaySongTicks gives them.
  void Build(const std::vector<PlayedTick>& ticks);
  // For tests and tools: one row's tick times, added by hand.
  void AddRow(int order, int row, std::vector<int> tickTimes);
  void SetPassEnd(int ms) { passEndMs_ = ms; }

  // The clock value at the position, or the reason it has none.
  std::optional<int> TimeAt(const MusicPosition& position, std::string* why) const;
  // Song time at which the order list first starts over (0 when unknown).
  int passEndMs() const { return passEndMs_; }
  bool empty() const { return rows_.empty(); }

 private:
  std::map<std::pair<int, int>, std::vector<int>> rows_;  // (order, row) -> tick start times
  int passEndMs_ = 0;
};

}  // namespace vantoris
