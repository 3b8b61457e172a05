// Effect rules: the volume column and the tracker effects on the first tick of a row and on the
// later ticks, their memories, and the vibrato, tremolo and tremor generators.
#pragma once

#include "music/music.h"

namespace vantoris {

// XM effect numbers beyond 9 (A = 10 ... Z = 35).
enum EffectNumber : uint8_t {
  kArpeggio = 0, kPortaUp = 1, kPortaDown = 2, kTonePorta = 3, kVibrato = 4,
  kTonePortaVolumeSlide = 5, kVibratoVolumeSlide = 6, kTremolo = 7, kSetPanning = 8,
  kSampleOffset = 9, kVolumeSlide = 10, kPositionJump = 11, kSetVolume = 12, kPatternBreak = 13,
  kExtended = 14, kSetSpeed = 15, kGlobalVolume = 16, kGlobalVolumeSlide = 17, kKeyOffEffect = 20,
  kEnvelopePosition = 21, kPanSlide = 25, kMultiRetrigger = 27, kTremor = 29, kExtraFinePorta = 33,
};

// Everything an effect may touch besides the channel.
struct EffectContext {
  MusicEngine& engine;
  Song& song;
  Channel& channel;
  const PatternCell& cell;
  Instrument& instrument;
  Sample& sample;
};

void ApplyVolumeColumn(Channel& channel, uint8_t volumeByte);
void VolumeColumnLaterTick(Channel& channel, uint8_t volumeByte);
void FirstTickEffect(EffectContext& context);
void LaterTickEffect(EffectContext& context);

void TonePortamento(Channel& channel);
void Vibrato(Channel& channel);
void AdvanceVibrato(Channel& channel);
void Tremolo(Channel& channel);
void Tremor(Channel& channel);

}  // namespace vantoris
