#include "music/effects.h"

#include <algorithm>
#include <cmath>

#include "music/envelopes.h"
#include "music/periods.h"
#include "music/player.h"
#include "music/voice.h"

namespace vantoris {

namespace {

constexpr double kWaveAngle = 0.049087375;  // 2 pi / 128
constexpr int32_t kMinPortaUpPeriod = 56;
constexpr int32_t kMaxPeriod = 1 << 24;

int ClampVolume(int v) { return std::clamp(v, 0, 64); }

// Every change of the channel volume also ends a tremolo's or tremor's offset.
void SetVolume(Channel& c, int volume) {
  c.volume = volume;
  c.volumeDelta = 0;
  c.updateFlags |= kVolumeChanged;
}

void VolumeUp(Channel& c, int by) { SetVolume(c, std::min(c.volume + by, 64)); }
void VolumeDown(Channel& c, int by) { SetVolume(c, std::max(c.volume - by, 0)); }

void SetPanning(Channel& c, int panning) {
  c.panning = std::clamp(panning, 0, 255);
  c.updateFlags |= kPanningChanged;
}

// One tick of a slide whose parameter is `memory`: up by its high nibble (to `top`) or, when that
// is 0, down by its low nibble (to 0).
int Slide(int value, uint8_t memory, int top) {
  int up = memory >> 4, down = memory & 15;
  return up ? std::min(value + up, top) : std::max(value - down, 0);
}

void VolumeSlide(Channel& c) { SetVolume(c, Slide(c.volume, c.volumeSlideMemory, 64)); }

// The size 0..255 of a vibrato or tremolo wave of `shape` (0 sine, 1 ramp, 2 square) at
// `position` (-32..31); the sign comes from the half of the wave the position lies in.
int WaveMagnitude(int shape, int8_t position) {
  if (shape == 0) return static_cast<int>(std::fabs(std::sin(2 * position * kWaveAngle) * 256.0));
  if (shape == 2) return 255;
  const int v = (position & 31) * 8;
  return position < 0 ? 255 - v : v;
}

void AdvanceWave(int8_t& position, uint8_t speed) {
  int p = static_cast<int8_t>(static_cast<uint8_t>(position + speed));
  if (p > 31) p -= 64;
  position = static_cast<int8_t>(p);
}

void RetriggerVolume(Channel& c) {
  int v = c.volume;
  switch (c.retrigVolumeMode) {
    case 1: v -= 1; break;
    case 2: v -= 2; break;
    case 3: v -= 4; break;
    case 4: v -= 8; break;
    case 5: v -= 16; break;
    case 6: v = v * 2 / 3; break;
    case 7: v >>= 1; break;
    case 9: v += 1; break;
    case 10: v += 2; break;
    case 11: v += 4; break;
    case 12: v += 8; break;
    case 13: v += 16; break;
    case 14: v = v * 3 / 2; break;
    case 15: v *= 2; break;
    default: break;  // 8: unchanged
  }
  SetVolume(c, ClampVolume(v));
}

// L: moves an envelope to tick `param`. A position on a point starts the segment after it, so
// a loop ending at that point is not taken; on the sustain point (key still down) it holds there.
void SetEnvelopePosition(EnvelopeState& e, const EnvelopeShape& shape, int param, bool keyDown) {
  int count = std::min<int>(shape.pointCount, kEnvelopePoints - 1);
  if (count < 1) return;
  int j = 0;
  while (j < count && param >= shape.points[j + 1].x) ++j;
  if (j >= count - 1) {
    e.value = shape.points[count - 1].y;
    e.valueFixed = e.value << 16;
    e.done = 1;
    return;
  }
  e.done = 0;
  e.tick = param;
  if (keyDown && (shape.type & kEnvelopeSustain) && j == shape.sustain && param == shape.points[j].x) {
    e.point = j;  // the next step finds the sustain point and holds
    e.deltaFixed = 0;
    e.valueFixed = int32_t{shape.points[j].y} * 65536;
    e.value = shape.points[j].y;
    return;
  }
  e.deltaFixed = EnvelopeSlope(shape.points[j], shape.points[j + 1]);
  e.point = j + 1;
  e.valueFixed = int32_t{shape.points[j].y} * 65536 + (param - shape.points[j].x) * e.deltaFixed;
  e.value = e.valueFixed >> 16;
}

void SetEnvelopePositions(Channel& c, const Instrument& in, int param) {
  if (in.volumeType & kEnvelopeOn) SetEnvelopePosition(c.volumeEnvelope, VolumeEnvelopeOf(in), param, !c.keyOff);
  // FastTracker 2 moves the panning envelope too, but only when the volume envelope has its
  // sustain point switched on; files written for it rely on that.
  if ((in.panningType & kEnvelopeOn) && (in.volumeType & kEnvelopeSustain))
    SetEnvelopePosition(c.panningEnvelope, PanningEnvelopeOf(in), param, !c.keyOff);
}

// The semitones above the note an arpeggio plays on this tick, as the tracker that wrote the file
// counts its ticks. FastTracker 2 counts the ticks left until the row (or a pattern delay's repeat
// of it) ends, n = speed - tick % speed; MadTracker and Skale Tracker count from the row's start,
// n = tick:
//   n % 3 == 0: the note    n % 3 == 1: + x    n % 3 == 2: + y
// and in FastTracker 2, while more than 16 ticks are left: + y; at 16 left: the note.
// So speed 6 plays 0 y x 0 y x and speed 4 plays 0 0 y x; from the row's start, 0 x y 0 x y.
int ArpeggioSemitones(const Song& song, int param) {
  int count = song.speed - song.tick % std::max(song.speed, 1);
  if (song.trackerRules & kRowStartArpeggio) {
    count = song.tick;
  } else if (count >= 16) {
    return count > 16 ? param & 15 : 0;
  }
  const int phase = count % 3;
  return phase == 0 ? 0 : phase == 1 ? param >> 4 : param & 15;
}

// The arpeggio's notes lie on the semitone grid of the note's tuning, counted from the note nearest
// the present pitch (so after a slide, too); its own note is the present pitch.
void Arpeggio(EffectContext& ctx) {
  Channel& c = ctx.channel;
  const Song& song = ctx.song;
  const int n = ArpeggioSemitones(song, ctx.cell.param);
  const int32_t target = n ? NotePeriod(song, NearestNote(song, c.period, c.finetune) + n, c.finetune) : c.period;
  // Linear periods count down as the pitch rises; the delta is added the other way (UpdateVoice).
  c.periodDelta = song.LinearFrequencies() ? c.period - target : target - c.period;
  c.updateFlags |= kFrequencyChanged;
}

// One tick of a multi retrigger: every retrigInterval ticks, counted across rows, the note starts
// again with its volume changed by the mode and the cell's volume-column volume or panning.
void MultiRetriggerTick(EffectContext& ctx) {
  Channel& c = ctx.channel;
  if (!c.retrigInterval || ++c.retrigCount < c.retrigInterval) return;
  c.retrigCount = 0;
  if (c.retrigVolumeMode) RetriggerVolume(c);
  if (ctx.cell.volume >= 0x10 && ctx.cell.volume <= 0x50) SetVolume(c, ctx.cell.volume - 16);
  else if ((ctx.cell.volume >> 4) == 0xC) SetPanning(c, (ctx.cell.volume & 15) * 16);
  RetriggerNote(c);
}

void ExtendedFirstTick(EffectContext& ctx) {
  Channel& c = ctx.channel;
  Song& song = ctx.song;
  int y = ctx.cell.param & 15;
  switch (ctx.cell.param >> 4) {
    case 0x1:
      if (y) c.finePortaUpMemory = y;
      c.period -= c.finePortaUpMemory * 4;
      break;
    case 0x2:
      if (y) c.finePortaDownMemory = y;
      c.period += c.finePortaDownMemory * 4;
      break;
    case 0x4: c.waveControl = (c.waveControl & 0xF0) | y; break;
    case 0x5: break;  // E5x tunes the note of its own row (TriggerNote)
    case 0x6:
      if (y == 0) {
        c.loopRow = song.row;
      } else {
        if (c.loopCount == 0) c.loopCount = y;
        else c.loopCount -= 1;
        if (c.loopCount != 0) {
          song.row = c.loopRow - 1;
          // Trackers keep the loop's row as the start of the next pattern once the loop is done.
          song.loopBreakRow = c.loopRow;
        }
      }
      break;
    case 0x7: c.waveControl = static_cast<uint8_t>((c.waveControl & 0x0F) | (y << 4)); break;
    case 0x8: SetPanning(c, y * 16); break;
    case 0x9:
      // E90 starts the note again on the first tick, note or not.
      if (y == 0) {
        RetriggerNote(c);
        TriggerInstrument(c);
      }
      break;
    case 0xA:
      if (y) c.fineVolumeUpMemory = static_cast<uint8_t>(y);
      VolumeUp(c, c.fineVolumeUpMemory);
      break;
    case 0xB:
      if (y) c.fineVolumeDownMemory = static_cast<uint8_t>(y);
      VolumeDown(c, c.fineVolumeDownMemory);
      break;
    case 0xC:
      if (y == 0) SetVolume(c, 0);  // EC0 cuts at once
      break;
    case 0xE: song.patternDelay = song.speed * y; break;
    default: break;
  }
}

void ExtendedLaterTick(EffectContext& ctx) {
  Channel& c = ctx.channel;
  // The ticks of a row lengthened by a pattern delay count on through all of it.
  int tick = ctx.song.tick;
  int y = ctx.cell.param & 15;
  switch (ctx.cell.param >> 4) {
    case 0x9:
      if (y && tick % y == 0) {
        RetriggerNote(c);
        TriggerInstrument(c);
      }
      break;
    case 0xC:
      if (tick == y) SetVolume(c, 0);
      break;
    case 0xD:
      // Counted in each repeat of a pattern-delayed row; a delay of the speed or more never plays.
      if (y < ctx.song.speed && tick % ctx.song.speed == y) {
        // The delayed cell plays now; without a note it plays the channel's last note again
        // (with the cell's instrument, when it names one).
        PatternCell cell = ctx.cell;
        if (cell.note == 0 && c.playingSample) cell.note = static_cast<uint8_t>(c.note + 1);
        PlayCell(ctx.engine, ctx.song, c, cell, /*effectsToo=*/false);
      }
      break;
    default: break;
  }
}

}  // namespace

void ApplyVolumeColumn(Channel& c, uint8_t v) {
  int y = v & 15;
  if (v >= 0x10 && v <= 0x50) {
    SetVolume(c, v - 16);
    return;
  }
  // The slides 6x, 7x, Dx and Ex act on the later ticks only; 8x and 9x on the first.
  switch (v >> 4) {
    case 0x8: VolumeDown(c, y); break;
    case 0x9: VolumeUp(c, y); break;
    case 0xA: c.vibratoSpeed = y; break;
    case 0xB: c.vibratoDepth = y; break;
    case 0xC: SetPanning(c, y * 16); break;
    case 0xF:
      if (y) c.portaSpeed = y * 16;
      c.updateFlags &= ~kTrigger;
      c.portaTarget = c.notePeriod;
      break;
    default: break;
  }
}

void VolumeColumnLaterTick(Channel& c, uint8_t v) {
  int y = v & 15;
  switch (v >> 4) {
    case 0x6: VolumeDown(c, y); break;
    case 0x7: VolumeUp(c, y); break;
    case 0xB:
      c.vibratoDepth = y;
      Vibrato(c);
      AdvanceVibrato(c);
      break;
    case 0xD: SetPanning(c, c.panning - y); break;
    case 0xE: SetPanning(c, c.panning + y); break;
    case 0xF: TonePortamento(c); break;
    default: break;
  }
}

void FirstTickEffect(EffectContext& ctx) {
  Channel& c = ctx.channel;
  Song& song = ctx.song;
  int param = ctx.cell.param, x = param >> 4, y = param & 15;
  switch (ctx.cell.effect) {
    case kPortaUp:
      if (param) c.portaUpMemory = static_cast<uint8_t>(param);
      break;
    case kPortaDown:
      if (param) c.portaDownMemory = static_cast<uint8_t>(param);
      break;
    case kTonePorta:
      // A speed in the same cell's volume-column portamento wins: FastTracker 2 reads that
      // column after the effect. (Both slide on the later ticks.)
      if (param && !((ctx.cell.volume >> 4) == 0xF && (ctx.cell.volume & 15))) c.portaSpeed = static_cast<uint8_t>(param);
      c.portaTarget = c.notePeriod;
      c.updateFlags &= ~(kTrigger | kFrequencyChanged);
      break;
    case kVibrato:
      if (x) c.vibratoSpeed = x;
      if (y) c.vibratoDepth = y;
      Vibrato(c);
      break;
    case kTonePortaVolumeSlide:
      c.portaTarget = c.notePeriod;
      if (param) c.volumeSlideMemory = static_cast<uint8_t>(param);
      c.updateFlags &= ~(kTrigger | kFrequencyChanged);
      break;
    case kVibratoVolumeSlide:
      if (param) c.volumeSlideMemory = static_cast<uint8_t>(param);
      Vibrato(c);
      break;
    case kTremolo:
      if (x) c.tremoloSpeed = x;
      if (y) c.tremoloDepth = y;
      break;
    case kSetPanning: SetPanning(c, param); break;
    case kSampleOffset: {
      if (param) c.sampleOffsetMemory = param;
      uint32_t offset = static_cast<uint32_t>(c.sampleOffsetMemory) * 256;
      if (offset < ctx.sample.loopStart + ctx.sample.loopLength) {
        // Only a note that starts here takes it: on a portamento row it would wait for the next one.
        if (c.voice && (c.updateFlags & kTrigger)) c.voice->sampleOffset = offset;
      } else {
        // Past the end of the sample the note starts silent, as trackers play it (the old
        // note still fades out on the other voice).
        c.updateFlags |= kCutVoice;
      }
      break;
    }
    case kVolumeSlide:
      if (param) c.volumeSlideMemory = static_cast<uint8_t>(param);
      break;
    case kPositionJump:
      song.nextRow = 0;
      song.nextOrder = param < song.songLength ? param : 0;
      song.jumped = true;
      break;
    case kSetVolume: SetVolume(c, param); break;
    case kPatternBreak:
      song.nextRow = x * 10 + y;
      if (song.nextRow > 63) song.nextRow = 0;
      if (!song.jumped) song.nextOrder = song.order + 1;
      if (song.nextOrder >= song.songLength) song.nextOrder = 0;
      break;
    case kExtended: ExtendedFirstTick(ctx); break;
    case kSetSpeed:
      if (param == 0) HaltSong(ctx.engine, song);  // F00 ends the song
      else if (param < 32) song.speed = param;
      else SetBpm(ctx.engine, song, param);
      break;
    case kGlobalVolume: song.globalVolume = std::min(param, 64); break;
    case kGlobalVolumeSlide:
      if (param) song.globalVolumeSlideMemory = static_cast<uint8_t>(param);
      break;
    case kEnvelopePosition: SetEnvelopePositions(c, ctx.instrument, param); break;
    case kPanSlide:
      if (param) {
        c.panSlideMemory = static_cast<uint8_t>(param);
        c.updateFlags |= kPanningChanged;
      }
      break;
    case kMultiRetrigger:
      // Each nibble keeps its own memory.
      if (x) c.retrigVolumeMode = static_cast<uint8_t>(x);
      if (y) c.retrigInterval = static_cast<uint8_t>(y);
      // The count runs on through the first tick of every row: a note starts it again (already
      // at one when its volume column is empty, as FastTracker 2 counts), a row without one may
      // retrigger on its first tick.
      if (c.updateFlags & kTrigger) c.retrigCount = !ctx.cell.volume;
      else MultiRetriggerTick(ctx);
      break;
    case kTremor:
      if (param) {
        c.tremorOn = static_cast<uint8_t>(x);
        c.tremorOff = static_cast<uint8_t>(y);
      }
      break;
    case kExtraFinePorta:
      if (x == 1) {
        if (y) c.extraFinePortaUpMemory = static_cast<uint8_t>(y);
        c.period -= c.extraFinePortaUpMemory;
      } else if (x == 2) {
        if (y) c.extraFinePortaDownMemory = static_cast<uint8_t>(y);
        c.period += c.extraFinePortaDownMemory;
      }
      break;
    default: break;
  }
}

void LaterTickEffect(EffectContext& ctx) {
  Channel& c = ctx.channel;
  Song& song = ctx.song;
  int param = ctx.cell.param;
  switch (ctx.cell.effect) {
    case kArpeggio:
      if (param) Arpeggio(ctx);
      break;
    case kPortaUp:
      c.period = std::max(c.period - c.portaUpMemory * 4, kMinPortaUpPeriod);
      c.periodDelta = 0;
      c.updateFlags |= kFrequencyChanged;
      break;
    case kPortaDown:
      // Far below hearing long before the limit; the limit only keeps a slide that never ends finite.
      c.period = std::min(c.period + c.portaDownMemory * 4, kMaxPeriod);
      c.periodDelta = 0;
      c.updateFlags |= kFrequencyChanged;
      break;
    case kTonePorta:
      c.periodDelta = 0;
      TonePortamento(c);
      break;
    case kVibrato:
      Vibrato(c);
      AdvanceVibrato(c);
      break;
    case kTonePortaVolumeSlide:
      c.periodDelta = 0;
      TonePortamento(c);
      VolumeSlide(c);
      break;
    case kVibratoVolumeSlide:
      Vibrato(c);
      AdvanceVibrato(c);
      VolumeSlide(c);
      break;
    case kTremolo: Tremolo(c); break;
    case kVolumeSlide: VolumeSlide(c); break;
    case kExtended: ExtendedLaterTick(ctx); break;
    case kGlobalVolumeSlide: song.globalVolume = Slide(song.globalVolume, song.globalVolumeSlideMemory, 64); break;
    case kPanSlide:
      c.panning = Slide(c.panning, c.panSlideMemory, 255);
      c.updateFlags |= kPanningChanged;
      break;
    case kMultiRetrigger: MultiRetriggerTick(ctx); break;
    case kKeyOffEffect:
      if (song.tick == param) KeyOff(c);
      break;
    case kTremor: Tremor(c); break;
    default: break;
  }
}

void TonePortamento(Channel& c) {
  int step = c.portaSpeed * 4;
  if (c.period < c.portaTarget) c.period = std::min(c.period + step, c.portaTarget);
  else if (c.period > c.portaTarget) c.period = std::max(c.period - step, c.portaTarget);
  c.updateFlags |= kFrequencyChanged;
}

void Vibrato(Channel& c) {
  const int shape = c.waveControl & 3;  // the vibrato plays wave 3 as a square
  const int v = WaveMagnitude(shape == 3 ? 2 : shape, c.vibratoPosition);
  int d = ((v * c.vibratoDepth) >> 5) & ~3;
  c.periodDelta = c.vibratoPosition >= 0 ? -d : d;
  c.updateFlags |= kFrequencyChanged;
}

void AdvanceVibrato(Channel& c) { AdvanceWave(c.vibratoPosition, c.vibratoSpeed); }

void Tremolo(Channel& c) {
  const int shape = (c.waveControl >> 4) & 3;  // the tremolo plays wave 3 as a sine
  const int v = WaveMagnitude(shape == 3 ? 0 : shape, c.tremoloPosition);
  int d = (c.tremoloDepth * v) >> 6;
  if (c.tremoloPosition >= 0) c.volumeDelta = std::min(d, 64 - c.volume);
  else c.volumeDelta = -std::min(d, c.volume);
  AdvanceWave(c.tremoloPosition, c.tremoloSpeed);
  c.updateFlags |= kVolumeChanged;
}

// Alternates x + 1 ticks of sound with y + 1 ticks of silence, counted on the later ticks; the
// phase it ends in lasts until the volume is next set.
void Tremor(Channel& c) {
  if (c.tremorCount == 0) {
    c.tremorSounding = !c.tremorSounding;
    c.tremorCount = c.tremorSounding ? c.tremorOn : c.tremorOff;
  } else {
    c.tremorCount -= 1;
  }
  c.volumeDelta = c.tremorSounding ? 0 : -c.volume;
  c.updateFlags |= kVolumeChanged;
}

}  // namespace vantoris
