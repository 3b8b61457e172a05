#include "music/player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "music/effects.h"
#include "music/envelopes.h"
#include "music/periods.h"

namespace vantoris {

namespace {

constexpr int kFallbackBpm = 125;  // for a damaged header's tempo of 0 or below

const PatternCell* RowCells(const Song& song, int32_t row) {
  const Pattern* pattern = CurrentPattern(song);
  if (!pattern || song.channelCount <= 0 || row < 0 || row >= pattern->rows) return nullptr;
  size_t first = static_cast<size_t>(row) * static_cast<size_t>(song.channelCount);
  if (first + static_cast<size_t>(song.channelCount) > pattern->cells.size()) return nullptr;
  return pattern->cells.data() + first;
}

int32_t RowsOfCurrentPattern(const Song& song) {
  const Pattern* pattern = CurrentPattern(song);
  return pattern ? pattern->rows : 0;
}

bool IsRealNote(uint8_t note) { return note >= 1 && note != kKeyOffNote; }

void RunEnvelopes(Channel& c, const Instrument& in) {
  if ((in.volumeType & kEnvelopeOn) && !c.volumeEnvelope.done)
    StepEnvelope(c, c.volumeEnvelope, VolumeEnvelopeOf(in), kVolumeChanged);
  if ((in.panningType & kEnvelopeOn) && !c.panningEnvelope.done)
    StepEnvelope(c, c.panningEnvelope, PanningEnvelopeOf(in), kPanningChanged);
}

void RunFadeout(Channel& c, const Instrument& in) {
  if (!c.keyOff) return;
  c.fadeVolume = std::max(c.fadeVolume - int32_t{in.fadeout}, 0);
  c.updateFlags |= kVolumeChanged;
}

void ProcessRowChannel(MusicEngine& engine, Song& song, Channel& c, const PatternCell& cell) {
  bool tonePorta = cell.effect == kTonePorta || cell.effect == kTonePortaVolumeSlide;
  if (cell.instrument && !tonePorta) c.instrument = static_cast<uint8_t>(cell.instrument - 1);
  if (IsRealNote(cell.note) && !tonePorta) c.note = static_cast<uint8_t>(cell.note - 1);
  Selection selected = SelectInstrument(song, c);
  Instrument& in = *selected.instrument;
  Sample& sample = *selected.sample;

  c.savedVolume = c.volume;
  c.savedPeriod = c.period;
  c.savedPanning = c.panning;
  if (c.lastEffect == kTremolo && cell.effect != kTremolo) c.volume += c.volumeDelta;
  c.lastEffect = cell.effect;
  c.volumeDelta = 0;
  c.updateFlags = 0;

  if (IsRealNote(cell.note)) {
    c.realNote = static_cast<uint8_t>(cell.note + sample.relativeNote - 1);
    c.notePeriod = song.LinearFrequencies() ? LinearPeriod(c.realNote, sample.finetune)
                                            : AmigaPeriod(c.realNote, sample.finetune);
    if (!tonePorta) c.period = c.notePeriod;
    c.updateFlags = kTrigger;
  }
  c.periodDelta = 0;
  c.updateFlags |= kFrequencyChanged | kVolumeChanged;
  if (IsRealNote(cell.note)) {
    engine.instrumentGiven = cell.instrument;
    StartNote(engine, c, sample);
  }
  if (cell.volume) ApplyVolumeColumn(c, cell.volume);
  if (cell.note == kKeyOffNote || cell.effect == kKeyOffEffect) c.keyOff = 1;

  RunEnvelopes(c, in);
  // An instrument without a volume envelope falls silent at a key-off; one with an envelope
  // releases its sustain and fades out instead.
  if (!(in.volumeType & kEnvelopeOn) && c.keyOff) c.volumeEnvelope.value = 0;
  RunFadeout(c, in);

  EffectContext context{engine, song, c, cell, in, sample};
  FirstTickEffect(context);
  AutoVibrato(c, in);
  UpdateVoice(engine, c, sample, song);
}

void ProcessTickChannel(MusicEngine& engine, Song& song, Channel& c, const PatternCell& cell) {
  Selection selected = SelectInstrument(song, c);
  Instrument& in = *selected.instrument;
  Sample& sample = *selected.sample;
  c.volumeDelta = 0;
  c.periodDelta = 0;
  c.updateFlags = 0;
  RunEnvelopes(c, in);
  RunFadeout(c, in);
  VolumeColumnLaterTick(c, cell.volume);
  EffectContext context{engine, song, c, cell, in, sample};
  LaterTickEffect(context);
  AutoVibrato(c, in);
  UpdateVoice(engine, c, sample, song);
}

}  // namespace

const Pattern* CurrentPattern(const Song& song) {
  if (song.order < 0 || song.order >= kMaxOrders) return nullptr;
  size_t index = song.orders[song.order];
  return index < song.patterns.size() ? &song.patterns[index] : nullptr;
}

void SetBpm(MusicEngine& engine, Song& song, int bpm) {
  if (bpm <= 0) bpm = kFallbackBpm;
  song.bpm = bpm;
  double frames = static_cast<double>(1000.0f) / (bpm * static_cast<double>(0.4f)) *
                  engine.output.sampleRate * static_cast<double>(0.001f);
  // At least one frame per tick, so mixing always moves forward.
  song.samplesPerTick = std::max(1, static_cast<int32_t>(frames));
}

Selection SelectInstrument(Song& song, const Channel& c) {
  if (c.instrument < song.instrumentCount && c.instrument < song.instruments.size()) {
    Instrument& in = song.instruments[c.instrument];
    uint8_t slot = in.sampleMap[c.note < kNoteCount ? c.note : 0];
    Sample* sample = slot < kMaxSamplesPerInstrument ? in.samples[slot] : nullptr;
    return {&in, sample ? sample : &song.emptySample};
  }
  return {&song.emptyInstrument, &song.emptySample};
}

void StartNote(MusicEngine& engine, Channel& c, const Sample& sample) {
  if (engine.instrumentGiven) c.volume = sample.volume;
  engine.instrumentGiven = 0;
  c.panning = sample.panning;
  c.volumeEnvelope = EnvelopeState{};
  c.volumeEnvelope.value = 64;
  c.panningEnvelope = EnvelopeState{};
  c.panningEnvelope.value = 32;
  c.keyOff = 0;
  c.fadeVolume = 65536;
  c.autoVibratoSweep = 0;
  c.autoVibratoPosition = 0;
  if ((c.waveControl & 0x0F) < 4) c.vibratoPosition = 0;
  if ((c.waveControl >> 4) < 4) c.tremoloPosition = 0;
  c.updateFlags |= kVolumeChanged | kPanningChanged;
  c.tremorCount = 0;
}

void UpdateVoice(MusicEngine& engine, Channel& c, const Sample& sample, const Song& song) {
  if (!c.voice) return;
  if (c.period + c.periodDelta == 0) c.updateFlags &= ~kFrequencyChanged;

  if (c.updateFlags & kTrigger) {
    Voice* voice = c.voice;
    if (voice->sample) {
      int partner = voice->index < kPartnerOffset ? voice->index + kPartnerOffset
                                                  : voice->index - kPartnerOffset;
      Voice& copy = engine.voices[partner];
      copy = *voice;
      copy.index = partner;
      voice->volume = voice->leftVolume = voice->rightVolume = 0;
      c.voice = voice = &copy;
    }
    // A sample without data (the empty sample) leaves the voice silent.
    voice->sample = sample.data.empty() ? nullptr : &sample;
    if (voice->sampleOffset >= sample.loopStart + sample.loopLength) voice->sampleOffset = 0;
    voice->positionInt = voice->sampleOffset;
    voice->positionFrac = 0;
    voice->direction = kForward;
    voice->sampleOffset = 0;
    voice->currentLeftVolume = voice->currentRightVolume = 0;
    voice->rampRemaining = 0;
    if (c.updateFlags & kCutVoice) voice->sample = nullptr;
  }

  Voice& voice = *c.voice;
  // Stereo direction: pan 0 is full left, 255 full right.
  if (c.updateFlags & kVolumeChanged) {
    double v = static_cast<double>(c.volume + c.volumeDelta) * c.volumeEnvelope.value *
               c.fadeVolume * song.globalVolume * 255.0 / 34359738368.0;
    voice.volume = static_cast<int32_t>(v);
    voice.leftVolume = (255 - voice.pan) * voice.volume / 255;
    voice.rightVolume = voice.volume * voice.pan / 255;
  }
  if (c.updateFlags & kPanningChanged) {
    int p = c.panning + ((128 - std::abs(c.panning - 128)) / 32) * (c.panningEnvelope.value - 32);
    p = std::clamp(p, 0, 255);
    voice.pan = p;
    voice.leftVolume = (255 - p) * voice.volume / 255;
    voice.rightVolume = voice.volume * p / 255;
  }
  if (c.updateFlags & kFrequencyChanged) {
    uint32_t freq = song.LinearFrequencies() ? LinearFrequency(c.period, c.periodDelta)
                                             : AmigaFrequency(c.period, c.periodDelta);
    uint32_t rate = static_cast<uint32_t>(engine.output.sampleRate);
    voice.stepInt = static_cast<int32_t>(freq / rate);
    voice.stepFrac = static_cast<uint32_t>((uint64_t{freq % rate} << 32) / rate);
  }
  if (c.updateFlags & kRestartVoice) {
    voice.positionInt = 0;
    voice.positionFrac = 0;
    voice.sampleOffset = 0;
  }
}

void ResetSongPlayback(MusicEngine& engine, Song& song) {
  song.globalVolume = song.defaultGlobalVolume;
  song.nextOrder = song.nextRow = -1;
  song.speed = song.defaultSpeed;
  SetBpm(engine, song, song.defaultBpm);
  song.row = song.order = 0;
  song.playingRow = 0;
  song.samplesLeftInTick = 0;
  song.tick = 0;
  song.patternDelay = 0;
  song.timeMs = 0;
  song.jumped = false;
  song.loopBreakRow = 0;
  song.framesMixed = 0;
  song.firstWrapFrame = -1;
  for (int i = 0; i < kMaxChannels; ++i) {
    engine.channels[i] = Channel{};
    engine.channels[i].voice = &engine.voices[i];
  }
}

void ProcessRow(MusicEngine& engine, Song& song) {
  song.nextOrder = song.nextRow = -1;
  song.jumped = false;
  const PatternCell* cells = RowCells(song, song.row);
  if (!cells) return;
  int channels = std::min<int>(song.channelCount, kMaxChannels);
  for (int i = 0; i < channels; ++i) ProcessRowChannel(engine, song, engine.channels[i], cells[i]);
}

void ProcessTick(MusicEngine& engine, Song& song) {
  // The row's later ticks use the cells of the row that started them, even when a pattern loop
  // on its first tick has already moved `row` back.
  const PatternCell* cells = RowCells(song, song.playingRow);
  if (!cells) return;
  int channels = std::min<int>(song.channelCount, kMaxChannels);
  for (int i = 0; i < channels; ++i) ProcessTickChannel(engine, song, engine.channels[i], cells[i]);
}

void SongTick(MusicEngine& engine, Song& song) {
  if (song.tick == 0) {
    if (song.nextOrder >= 0) {
      if (song.nextOrder <= song.order && song.firstWrapFrame < 0)
        song.firstWrapFrame = static_cast<int64_t>(song.framesMixed);
      song.loopBreakRow = 0;
      song.order = song.nextOrder;
    }
    if (song.nextRow >= 0) song.row = song.nextRow;
    if (song.order < 0 || song.order >= song.songLength) song.order = 0;
    // A break can land beyond the end of a shorter pattern: start it from its first row.
    if (song.row < 0 || song.row >= RowsOfCurrentPattern(song)) song.row = 0;
    song.playingRow = song.row;
    ProcessRow(engine, song);
    if (song.nextRow == -1) {
      song.nextRow = song.row + 1;
      if (song.nextRow >= RowsOfCurrentPattern(song)) {
        song.nextOrder = song.order + 1;
        if (song.nextOrder >= song.songLength) song.nextOrder = song.restartPosition;
        if (song.nextOrder < 0 || song.nextOrder >= song.songLength) song.nextOrder = 0;
        song.nextRow = song.loopBreakRow;
      }
    }
  } else {
    ProcessTick(engine, song);
  }
  song.tick += 1;
  if (song.tick >= song.speed + song.patternDelay) {
    song.tick = 0;
    song.patternDelay = 0;
  }
}

}  // namespace vantoris
