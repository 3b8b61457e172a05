// An in-memory song for player, effect and clock tests: one pattern, one instrument with one
// looping sample, on an engine opened with an offline device at 44100 Hz.
#pragma once

#include <memory>

#include "music/music.h"
#include "music/player.h"

namespace vantoris::test {

// The constructor builds the engine and song in playing order: output opened, one pattern, one
// instrument and its sample filled in, then playback reset. Tests then write cells, advance with
// Tick and read the channels. Slots in the song point at samples inside the same song, so a
// fixture has to stay where it was built.
struct SongFixture {
  MusicEngine engine;
  Song song;

  explicit SongFixture(int channels = 2, int rows = 16, int speed = 6, int bpm = 125, int sampleLength = 1000) {
    OpenSoundOutput(engine, 44100, std::make_unique<OfflineAudioDevice>());
    song.tickHandler = SongTick;
    song.channelCount = static_cast<int16_t>(channels);
    song.songLength = 1;
    song.flags = kLinearFrequencies;
    song.defaultSpeed = static_cast<int16_t>(speed);
    song.defaultBpm = static_cast<int16_t>(bpm);
    song.patterns.resize(1);
    song.patternCount = song.usedPatternCount = 1;
    song.patterns[0].rows = rows;
    // Cells lie row by row, the layout that cell() indexes.
    song.patterns[0].cells.assign(static_cast<size_t>(rows * channels), PatternCell{});
    song.instruments.resize(1);
    song.instruments[0].sampleStore = std::make_unique<Sample[]>(1);
    Sample* sample = &song.instruments[0].sampleStore[0];
    sample->length = static_cast<uint32_t>(sampleLength);
    sample->loopStart = 0;
    sample->loopLength = sample->length;
    sample->loopMode = kLoopForward;
    sample->volume = 64;
    sample->panning = 128;
    sample->bits = 16;
    // The guard values past the end hold the same 8000 as the sample, so a read that runs over the
    // loop end still finds the constant level.
    sample->data.assign(static_cast<size_t>(sampleLength) + kSampleGuardValues, 8000);
    song.instrumentCount = 1;
    // Every slot gets a valid pointer first; slot 0 is then aimed at the real sample.
    for (Sample*& slot : song.instruments[0].samples) slot = &song.emptySample;
    song.instruments[0].samples[0] = sample;
    song.instruments[0].sampleCount = 1;
    for (Sample*& slot : song.emptyInstrument.samples) slot = &song.emptySample;
    ResetSongPlayback(engine, song);
  }
  ~SongFixture() { StopSong(engine, &song); }

  Sample& sample() { return song.instruments[0].sampleStore[0]; }
  Instrument& instrument() { return song.instruments[0]; }
  // Indexes are zero-based and unchecked: with 2 channels, row 3 and channel 1 give cell 7.
  PatternCell& cell(int row, int channel) {
    return song.patterns[0].cells[static_cast<size_t>(row * song.channelCount + channel)];
  }
  void Set(int row, int channel, uint8_t note, uint8_t instrument, uint8_t volume, uint8_t effect, uint8_t param) {
    cell(row, channel) = PatternCell{note, instrument, volume, effect, param};
  }
  Channel& channel(int i) { return engine.channels[i]; }
  // Calls SongTick directly, so song time moves only by the count asked for.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) SongTick(engine, song);
  }
};

}  // namespace vantoris::test
