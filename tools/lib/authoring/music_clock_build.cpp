// Builds the music clock by playing the module through the music engine, offline: the song's tick
// handler is wrapped so that every tick notes the song time at which it starts. Because the real
// FillBlock does the mixing and the counting, the times are the ones the show's clock will read.
#include <memory>
#include <set>

#include "authoring/music_clock.h"
#include "music/music.h"
#include "music/player.h"
#include "platform/audio_device.h"

namespace vantoris {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kLongestSongMs = 30 * 60 * 1000;  // a module that never starts over is followed this far

struct TickVisitor {
  const std::function<bool(const PlayedTick&)>* visit = nullptr;
  int tickInRow = 0;
  bool stopped = false;
};

void VisitingTick(MusicEngine& engine, Song& song) {
  TickVisitor& v = *static_cast<TickVisitor*>(song.tickUser);
  const int now = song.timeMs;
  const bool rowStart = song.tick == 0;
  SongTick(engine, song);
  if (v.stopped) return;
  v.tickInRow = rowStart ? 0 : v.tickInRow + 1;
  const PlayedTick tick{now, song.order, song.playingRow, v.tickInRow, song.firstWrapFrame >= 0};
  if (!(*v.visit)(tick)) v.stopped = true;
}

}  // namespace

bool PlaySongTicks(const uint8_t* module, size_t size, int limitMs,
                   const std::function<bool(const PlayedTick&)>& visit, std::string* error) {
  std::string reason;
  Song* song = LoadSong(module, size, &reason);
  if (!song) {
    if (error) *error = "not a playable XM module: " + reason;
    return false;
  }
  MusicEngine engine;
  OpenSoundOutput(engine, kSampleRate, std::make_unique<OfflineAudioDevice>());
  TickVisitor visitor;
  visitor.visit = &visit;
  song->tickHandler = VisitingTick;
  song->tickUser = &visitor;
  PlaySong(engine, song, /*startThread=*/false);
  while (!visitor.stopped && song->timeMs < limitMs) FillBlock(engine);
  FreeSong(engine, song);
  return true;
}

bool MusicClock::Build(const uint8_t* module, size_t size, std::string* error) {
  std::vector<PlayedTick> ticks;
  const bool played = PlaySongTicks(
      module, size, kLongestSongMs,
      [&](const PlayedTick& tick) {
        ticks.push_back(tick);
        return !tick.restarted;
      },
      error);
  Build(ticks);
  return played;
}

void MusicClock::Build(const std::vector<PlayedTick>& ticks) {
  rows_.clear();
  passEndMs_ = 0;
  std::set<std::pair<int, int>> seen;
  std::pair<int, int> row{-1, -1};
  std::vector<int> rowTicks;
  bool recording = false;
  auto finishRow = [&] {
    if (recording) AddRow(row.first, row.second, rowTicks);
    rowTicks.clear();
    recording = false;
  };
  for (const PlayedTick& tick : ticks) {
    if (tick.restarted) {
      SetPassEnd(tick.timeMs);
      break;
    }
    if (tick.tick == 0) {
      finishRow();
      row = {tick.order, tick.row};
      // A row played again (a pattern loop) keeps the times of its first visit.
      recording = seen.insert(row).second;
    }
    if (recording) rowTicks.push_back(tick.timeMs);
  }
  finishRow();
}

}  // namespace vantoris
