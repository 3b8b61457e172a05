// The records a loaded XM module is read into: the song header and playing state, the order
// list, patterns of fixed 5-byte cells, instruments with envelopes and auto-vibrato, and samples
// decoded to 16-bit signed PCM followed by guard values for the interpolating mixer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vantoris {

// Limits of the data model. Modules that break them are refused by the loader.
inline constexpr int kMaxChannels = 32;
inline constexpr int kMaxInstruments = 128;
inline constexpr int kMaxSamplesPerInstrument = 256;  // every slot a note-map byte can name
inline constexpr int kMaxOrders = 256;
inline constexpr int kMaxPatterns = 256;
inline constexpr int kMaxPatternRows = 256;
inline constexpr int kMissingPatternRows = 64;  // rows of a pattern the order list names but the file lacks
inline constexpr int kNoteCount = 96;
inline constexpr int kEnvelopePoints = 20;      // room per envelope; the file fills the first 12
inline constexpr int kFileEnvelopePoints = 12;
inline constexpr int kSampleGuardValues = 8;    // values after the sample data that interpolation may read
inline constexpr uint8_t kKeyOffNote = 255;

struct PatternCell {
  uint8_t note;        // 0 none, 1..96 notes, 255 key-off
  uint8_t instrument;  // 0 none, 1..128
  uint8_t volume;      // the volume-column byte
  uint8_t effect;
  uint8_t param;
};
static_assert(sizeof(PatternCell) == 5);

struct Pattern {
  int32_t rows = 0;
  std::vector<PatternCell> cells;  // rows * channelCount, row-major
};

struct EnvelopePoint {
  uint16_t x;
  uint16_t y;
};

enum LoopMode : uint8_t { kLoopOff = 1, kLoopForward = 2, kLoopPingPong = 4 };

struct Sample {
  std::vector<int16_t> data;  // length + kSampleGuardValues values; empty for a sample without data
  uint32_t length = 0;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;    // equals length (and loopStart 0) when the sample does not loop
  uint8_t volume = 0;
  int8_t finetune = 0;
  int32_t panning = 0;
  uint8_t bits = 0;
  uint8_t loopMode = 0;
  int8_t relativeNote = 0;
  // A short forward loop repeated loopRunTurns times, then guard values (PrepareLoopRun, mixer.h);
  // empty for other samples. The mixer plays from it inside the loop: the same values, fewer passes.
  std::vector<int16_t> loopRun;
  uint32_t loopRunTurns = 0;
};

// Envelope type bits.
inline constexpr uint8_t kEnvelopeOn = 1;
inline constexpr uint8_t kEnvelopeSustain = 2;
inline constexpr uint8_t kEnvelopeLoop = 4;

struct Instrument {
  int32_t sampleCount = 0;  // FastTracker 2 writes up to 16, later trackers more
  std::unique_ptr<Sample[]> sampleStore;  // the instrument's loaded samples; `samples` point into them
  Sample* samples[kMaxSamplesPerInstrument] = {};  // slots beyond sampleCount point to the song's empty sample
  uint8_t sampleMap[kNoteCount] = {};
  EnvelopePoint volumePoints[kEnvelopePoints] = {};
  EnvelopePoint panningPoints[kEnvelopePoints] = {};
  uint8_t volumePointCount = 0, panningPointCount = 0;
  uint8_t volumeSustain = 0, volumeLoopStart = 0, volumeLoopEnd = 0;
  uint8_t panningSustain = 0, panningLoopStart = 0, panningLoopEnd = 0;
  uint8_t volumeType = 0, panningType = 0;
  uint8_t vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
  uint16_t fadeout = 0;  // the file's value doubled
};

struct MusicEngine;
struct Song;
using SongTickHandler = void (*)(MusicEngine& engine, Song& song);

inline constexpr uint16_t kLinearFrequencies = 1;  // Song::flags bit 0

// Song::trackerRules: how the tracker that wrote the file (its header's tracker name) plays what
// the format leaves to the player; the table is in xm_loader.cpp.
inline constexpr uint8_t kRowStartArpeggio = 1;   // arpeggio ticks counted from the row's start
inline constexpr uint8_t kLinearPanning = 2;  // a centred voice 6 dB, not 3 dB, below a hard-panned one

struct Song {
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;

  int32_t samplesLeftInTick = 0;
  int32_t samplesPerTick = 0;
  int16_t songLength = 0;
  int16_t restartPosition = 0;
  int16_t channelCount = 0;
  int32_t usedPatternCount = 0;
  int32_t patternCount = 0;
  int16_t instrumentCount = 0;
  uint16_t flags = 0;
  int16_t defaultSpeed = 0;
  int16_t defaultBpm = 0;
  uint8_t orders[kMaxOrders] = {};
  uint8_t defaultGlobalVolume = 64;
  uint8_t trackerRules = 0;

  // Playing state.
  int32_t globalVolume = 0;
  uint8_t globalVolumeSlideMemory = 0;
  int32_t tick = 0;
  int32_t speed = 0;
  int32_t bpm = 0;
  int32_t row = 0;
  int32_t order = 0;
  int32_t patternDelay = 0;
  int32_t nextRow = -1;
  int32_t nextOrder = -1;
  int32_t timeMs = 0;
  bool jumped = false;  // a position jump happened in the current row
  int32_t playingRow = 0;  // the row whose cells the current row's ticks read
  int32_t loopBreakRow = 0;  // row the next pattern starts at after a pattern loop jumped back
  bool halted = false;  // F00 ended the song: no more rows, every voice silent

  SongTickHandler tickHandler = nullptr;

  // Stand-ins for missing data. They belong to the song, so a change one song makes to its
  // selected sample (finetune) never reaches another song.
  Sample emptySample;
  Instrument emptyInstrument;

  // Bookkeeping for offline renderers: frames mixed since PlaySong, and the frame at which the
  // song first went back to an order it had already passed (-1 until then).
  uint64_t framesMixed = 0;
  int64_t firstWrapFrame = -1;

  bool LinearFrequencies() const { return (flags & kLinearFrequencies) != 0; }
};

}  // namespace vantoris
