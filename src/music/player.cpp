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

bool IsNoteDelay(const PatternCell& cell) {
  return cell.effect == kExtended && (cell.param >> 4) == 0xD && (cell.param & 15) != 0;
}

bool IsTonePortamento(const PatternCell& cell) {
  return cell.effect == kTonePorta || cell.effect == kTonePortaVolumeSlide || (cell.volume >> 4) == 0xF;
}

const Instrument& PlayingInstrument(const Song& song, const Channel& c) {
  return c.playingInstrument ? *c.playingInstrument : song.emptyInstrument;
}

const Sample& PlayingSample(const Song& song, const Channel& c) {
  return c.playingSample ? *c.playingSample : song.emptySample;
}

// Envelopes, fadeout and auto-vibrato of the playing note, then the hand-over to the voice: the
// last step of every channel on every tick, once every channel's cell and effects have run (so
// a global volume change from any column reaches every channel on the same tick).
void FinishChannel(MusicEngine& engine, Song& song, Channel& c) {
  const Instrument& in = PlayingInstrument(song, c);
  if ((in.volumeType & kEnvelopeOn) && !c.volumeEnvelope.done)
    StepEnvelope(c, c.volumeEnvelope, VolumeEnvelopeOf(in), kVolumeChanged);
  if ((in.panningType & kEnvelopeOn) && !c.panningEnvelope.done)
    StepEnvelope(c, c.panningEnvelope, PanningEnvelopeOf(in), kPanningChanged);
  if (c.keyOff) c.fadeVolume = std::max(c.fadeVolume - int32_t{c.fadeoutSpeed}, 0);
  AutoVibrato(c, in);
  // The output volume depends on the song's global volume, which any channel may change.
  c.updateFlags |= kVolumeChanged;
  UpdateVoice(engine, c, PlayingSample(song, c), song);
}

void ProcessRowChannel(MusicEngine& engine, Song& song, Channel& c, const PatternCell& cell) {
  c.updateFlags = 0;
  c.periodDelta = 0;
  c.lastEffect = cell.effect;
  // A delayed cell acts on its delay tick; until then the channel goes on as it was.
  if (IsNoteDelay(cell)) return;
  PlayCell(engine, song, c, cell, /*effectsToo=*/true);
}

void ProcessTickChannel(MusicEngine& engine, Song& song, Channel& c, const PatternCell& cell) {
  c.updateFlags = 0;
  c.periodDelta = 0;
  VolumeColumnLaterTick(c, cell.volume);
  EffectContext context{engine, song, c, cell, const_cast<Instrument&>(PlayingInstrument(song, c)),
                        const_cast<Sample&>(PlayingSample(song, c))};
  LaterTickEffect(context);
}

}  // namespace

int32_t NotePeriod(const Song& song, int note, int finetune) {
  return song.LinearFrequencies() ? LinearPeriod(note, finetune) : AmigaPeriod(note, finetune);
}

int NearestNote(const Song& song, int32_t period, int finetune) {
  // Periods fall as notes rise: walk up while the next note lies nearer.
  int note = 0;
  int32_t distance = std::abs(NotePeriod(song, 0, finetune) - period);
  for (int next = 1; next < kPlayableNotes; ++next) {
    const int32_t d = std::abs(NotePeriod(song, next, finetune) - period);
    if (d >= distance) break;
    distance = d;
    note = next;
  }
  return note;
}

void PlayCell(MusicEngine& engine, Song& song, Channel& c, const PatternCell& cell, bool effectsToo) {
  // A delayed note is always triggered, whatever portamento its cell holds.
  const bool tonePorta = effectsToo && IsTonePortamento(cell);
  const bool keyOffEffect = cell.effect == kKeyOffEffect && cell.param == 0;
  if (cell.instrument) c.instrument = static_cast<uint8_t>(cell.instrument - 1);

  if (keyOffEffect || cell.note == kKeyOffNote) {
    // K00 acts on the first tick as a key-off in place of the cell's note.
    // A delayed key-off starts the fadeout again from full volume.
    if (!effectsToo) c.fadeVolume = 65536;
    KeyOff(c);
    if (cell.instrument) ResetVolumes(c, c.playingSample);
    // With an instrument number it restarts the instrument after releasing it.
    if (cell.instrument && !effectsToo) TriggerInstrument(c);
  } else if (tonePorta) {
    // The note only sets the slide's target, in the playing sample's tuning.
    if (IsRealNote(cell.note)) {
      c.notePeriod = NotePeriod(song, cell.note + PlayingSample(song, c).relativeNote - 1, c.finetune);
    }
    if (cell.instrument) {
      ResetVolumes(c, c.playingSample);
      TriggerInstrument(c);
    }
  } else if (IsRealNote(cell.note) && cell.instrument && SelectInstrument(song, c).instrument->sampleCount == 0) {
    // A note of an instrument without samples (or past the last one): the playing sample goes
    // on, silenced. (A note mapped to an empty slot of a real instrument stops the sound.)
    c.note = static_cast<uint8_t>(cell.note - 1);
    c.volume = 0;
    c.volumeDelta = 0;
    c.updateFlags |= kVolumeChanged;
  } else if (IsRealNote(cell.note)) {
    c.note = static_cast<uint8_t>(cell.note - 1);
    TriggerNote(song, c, cell);
    if (cell.instrument) ResetVolumes(c, c.playingSample);
    // A delayed note restarts the envelopes even without an instrument number.
    if (cell.instrument || !effectsToo) TriggerInstrument(c);
  } else if (cell.instrument) {
    // The volume and panning return to the playing sample's (on a channel that has not played
    // yet, to those of the sample the instrument maps the note to, which the notes after it
    // then play at) and the playing instrument's envelopes and fadeout start again; the new
    // instrument waits for a note. A missing instrument's number changes neither.
    ResetVolumes(c, c.playingSample ? c.playingSample : SelectInstrument(song, c).sample);
    TriggerInstrument(c);
  }

  if (!effectsToo) {
    // A delayed note takes only its volume column's volume or panning.
    uint8_t v = cell.volume;
    if ((v >= 0x10 && v <= 0x50) || (v >> 4) == 0xC) ApplyVolumeColumn(c, v);
    return;
  }
  if (cell.volume) ApplyVolumeColumn(c, cell.volume);
  EffectContext context{engine, song, c, cell, const_cast<Instrument&>(PlayingInstrument(song, c)),
                        const_cast<Sample&>(PlayingSample(song, c))};
  FirstTickEffect(context);
}

void TriggerNote(Song& song, Channel& c, const PatternCell& cell) {
  Selection selected = SelectInstrument(song, c);
  // A note that with its sample's relative note falls outside C-0 to B-9 is no note: the note
  // before goes on (an instrument number in the cell acts as it does without a note).
  if (static_cast<unsigned>(c.note + selected.sample->relativeNote) >= kPlayableNotes) return;
  // A note that brings in the instrument an earlier row named without a note takes its fadeout.
  if (selected.instrument != c.playingInstrument) c.fadeoutSpeed = selected.instrument->fadeout;
  c.playingInstrument = selected.instrument;
  c.playingSample = selected.sample;
  const Sample& sample = *selected.sample;
  // E5x tunes the note of its own row.
  if (cell.effect == kExtended && (cell.param >> 4) == 0x5)
    c.finetune = static_cast<int8_t>((cell.param & 15) * 16 - 128);
  else
    c.finetune = sample.finetune;
  c.realNote = static_cast<uint8_t>(c.note + sample.relativeNote);
  c.notePeriod = NotePeriod(song, c.realNote, c.finetune);
  c.period = c.notePeriod;
  c.periodDelta = 0;
  c.updateFlags |= kTrigger | kFrequencyChanged;
}

void RetriggerNote(Channel& c) {
  if (!c.playingSample) return;
  c.period = c.notePeriod;
  c.updateFlags |= kTrigger | kFrequencyChanged;
}

void ResetVolumes(Channel& c, const Sample* defaults) {
  if (defaults) {
    c.volume = defaults->volume;
    c.panning = defaults->panning;
  }
  c.volumeDelta = 0;
  // The tremor starts its count again with every instrument number, a key-off's too.
  c.tremorCount = 0;
  c.tremorSounding = 0;
  c.updateFlags |= kVolumeChanged | kPanningChanged;
}

void TriggerInstrument(Channel& c) {
  if ((c.waveControl & 0x0F) < 4) c.vibratoPosition = 0;
  if ((c.waveControl >> 4) < 4) c.tremoloPosition = 0;
  c.retrigCount = 0;
  c.tremorCount = 0;
  c.tremorSounding = 0;
  c.keyOff = 0;
  c.volumeEnvelope = EnvelopeState{};
  c.volumeEnvelope.value = 64;
  c.volumeEnvelope.valueFixed = 64 << 16;
  c.panningEnvelope = EnvelopeState{};
  c.panningEnvelope.value = 32;
  c.panningEnvelope.valueFixed = 32 << 16;
  c.fadeVolume = 65536;
  c.fadeoutSpeed = c.playingInstrument ? c.playingInstrument->fadeout : 0;
  c.autoVibratoSweep = 0;
  c.autoVibratoPosition = 0;
  c.updateFlags |= kVolumeChanged | kPanningChanged;
}

void KeyOff(Channel& c) {
  c.keyOff = 1;
  // Without a volume envelope a key-off silences the channel itself; with one it releases the
  // sustain point and the fadeout starts.
  if (!c.playingInstrument || !(c.playingInstrument->volumeType & kEnvelopeOn)) {
    c.volume = 0;
    c.volumeDelta = 0;
  }
  c.updateFlags |= kVolumeChanged;
}

const Pattern* CurrentPattern(const Song& song) {
  if (song.order < 0 || song.order >= kMaxOrders) return nullptr;
  size_t index = song.orders[song.order];
  return index < song.patterns.size() ? &song.patterns[index] : nullptr;
}

void SetBpm(MusicEngine& engine, Song& song, int bpm) {
  if (bpm <= 0) bpm = kFallbackBpm;
  song.bpm = bpm;
  // A tick lasts 2.5 s / bpm. The constants are single-precision values widened to double (0.4f
  // and 0.001f are not exactly 0.4 and 0.001), so the truncated frame count is the one trackers
  // compute this way at every tempo: 126 BPM at 44100 Hz gives 875 frames, 125 gives 882.
  double frames = static_cast<double>(1000.0f) / (bpm * static_cast<double>(0.4f)) *
                  engine.output.sampleRate * static_cast<double>(0.001f);
  // At least one frame per tick, so mixing always moves forward.
  song.samplesPerTick = std::max(1, static_cast<int32_t>(frames));
}

Selection SelectSample(Song& song, uint8_t instrument, uint8_t note) {
  if (instrument < song.instrumentCount && instrument < song.instruments.size()) {
    Instrument& in = song.instruments[instrument];
    uint8_t slot = in.sampleMap[note < kNoteCount ? note : 0];
    Sample* sample = slot < kMaxSamplesPerInstrument ? in.samples[slot] : nullptr;
    return {&in, sample ? sample : &song.emptySample};
  }
  return {&song.emptyInstrument, &song.emptySample};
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
    // Volume 64, envelope 64 (in 16.16), fade 65536 and global volume 64 multiply to 2^50: full
    // scale, which gives the voice kFullVoiceVolume. The envelope's fraction counts, so its slow
    // tails fade smoothly.
    constexpr double kFullScaleProduct = 1125899906842624.0;  // 2^50
    double v = static_cast<double>(c.volume + c.volumeDelta) * c.volumeEnvelope.valueFixed * c.fadeVolume *
               song.globalVolume * kFullVoiceVolume / kFullScaleProduct;
    voice.volume = static_cast<int32_t>(v);
  }
  if (c.updateFlags & kPanningChanged) {
    int p = c.panning + ((128 - std::abs(c.panning - 128)) / 32) * (c.panningEnvelope.value - 32);
    voice.pan = std::clamp(p, 0, 255);
  }
  if (c.updateFlags & (kVolumeChanged | kPanningChanged)) {
    if (!(song.trackerRules & kLinearPanning)) {
      // Each side's share goes as the square root of its pan, so the power stays constant (pan
      // 255 still leaves 1/16 on the left, as FastTracker 2 does).
      voice.leftVolume = static_cast<int32_t>(voice.volume * std::sqrt((256 - voice.pan) * (1.0f / 256)));
      voice.rightVolume = static_cast<int32_t>(voice.volume * std::sqrt(voice.pan * (1.0f / 256)));
    } else {
      voice.leftVolume = (255 - voice.pan) * voice.volume / 255;
      voice.rightVolume = voice.volume * voice.pan / 255;
    }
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
  song.halted = false;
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
  int channels = std::min<int>(song.channelCount, kMaxChannels);
  if (!cells) return;
  for (int i = 0; i < channels; ++i) ProcessRowChannel(engine, song, engine.channels[i], cells[i]);
  if (song.halted) return HaltSong(engine, song);
  for (int i = 0; i < channels; ++i) FinishChannel(engine, song, engine.channels[i]);
}

void ProcessTick(MusicEngine& engine, Song& song) {
  // The row's later ticks use the cells of the row that started them, even when a pattern loop
  // on its first tick has already moved `row` back.
  const PatternCell* cells = RowCells(song, song.playingRow);
  if (!cells) return;
  int channels = std::min<int>(song.channelCount, kMaxChannels);
  for (int i = 0; i < channels; ++i) ProcessTickChannel(engine, song, engine.channels[i], cells[i]);
  for (int i = 0; i < channels; ++i) FinishChannel(engine, song, engine.channels[i]);
}

void HaltSong(MusicEngine& engine, Song& song) {
  song.halted = true;
  if (song.firstWrapFrame < 0) song.firstWrapFrame = static_cast<int64_t>(song.framesMixed);
  for (Voice& voice : engine.voices) voice.sample = nullptr;
}

void SongTick(MusicEngine& engine, Song& song) {
  if (song.halted) return;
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
