// Instrument envelopes (volume and panning, 16.16 fixed point per tick) and auto-vibrato.
#pragma once

#include <cstdint>

#include "music/channel.h"
#include "music/song.h"

namespace vantoris {

// The parts of an instrument that describe one envelope.
struct EnvelopeShape {
  uint8_t type;
  uint8_t pointCount;
  const EnvelopePoint* points;
  uint8_t loopEnd;
  uint8_t loopStart;
  uint8_t sustain;
};
EnvelopeShape VolumeEnvelopeOf(const Instrument& instrument);
EnvelopeShape PanningEnvelopeOf(const Instrument& instrument);

// Advances `state` by one tick; sets `flag` in the channel's updateFlags.
void StepEnvelope(Channel& channel, EnvelopeState& state, const EnvelopeShape& shape, uint8_t flag);

// 16.16 slope from point a to point b, 0 when they share an x.
int32_t EnvelopeSlope(const EnvelopePoint& a, const EnvelopePoint& b);

// Adds the instrument's auto-vibrato to the channel's periodDelta and advances it.
void AutoVibrato(Channel& channel, const Instrument& instrument);

}  // namespace vantoris
