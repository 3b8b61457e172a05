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

struct TickRecorder {
  MusicClock* clock = nullptr;
  std::set<std::pair<int, int>> seen;
  std::pair<int, int> row{-1, -1};
  std::vector<int> ticks;
  bool recording = false;
  bool passEnded = false;

  void FinishRow() {
    if (recording) clock->AddRow(row.first, row.second, ticks);
    ticks.clear();
    recording = false;
  }
};

thread_local TickRecorder* activeRecorder = nullptr;

void RecordingTick(MusicEngine& engine, Song& song) {
  TickRecorder& r = *activeRecorder;
  const int now = song.timeMs;
  const bool rowStart = song.tick == 0;
  SongTick(engine, song);
  if (r.passEnded) return;
  if (song.firstWrapFrame >= 0) {
    r.FinishRow();
    r.passEnded = true;
    r.clock->SetPassEnd(now);
    return;
  }
  if (rowStart) {
    r.FinishRow();
    r.row = {song.order, song.playingRow};
    // A row played again (a pattern loop) keeps the times of its first visit.
    r.recording = r.seen.insert(r.row).second;
  }
  if (r.recording) r.ticks.push_back(now);
}

}  // namespace

bool MusicClock::Build(const uint8_t* module, size_t size, std::string* error) {
  rows_.clear();
  passEndMs_ = 0;
  if (size > 0x7FFFFFFF) {
    if (error) *error = "the module is larger than 2 GiB";
    return false;
  }
  MusicEngine engine;
  SongMemoryFile file{module, static_cast<int32_t>(size), 0};
  SetSongFileCallbacks(engine, MemoryFileCallbacks(&file));
  OpenSoundOutput(engine, kSampleRate, std::make_unique<OfflineAudioDevice>());
  Song* song = LoadSong(engine);
  if (!song) {
    if (error) *error = "not a playable XM module: " + engine.lastError;
    return false;
  }
  TickRecorder recorder;
  recorder.clock = this;
  activeRecorder = &recorder;
  song->tickHandler = RecordingTick;
  PlaySong(engine, song, /*startThread=*/false);
  while (!recorder.passEnded && song->timeMs < kLongestSongMs) FillBlock(engine);
  recorder.FinishRow();
  activeRecorder = nullptr;
  FreeSong(engine, song);
  return true;
}

}  // namespace vantoris
