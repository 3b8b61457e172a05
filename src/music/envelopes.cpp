/*
 * Moves an instrument's envelopes and its auto-vibrato on by one tick. The two functions returning
 * an EnvelopeShape reduce volume and panning to the same form, so one stepper serves both. That
 * stepper keeps its place, slope and 16.16 value in EnvelopeState, while the vibrato keeps its
 * phase and sweep in the channel. Both report a new value through updateFlags.
 */
#include "music/envelopes.h"

#include <algorithm>
#include <cmath>

namespace vantoris {

namespace {
constexpr float kAutoVibratoAngle = 0.024543688f;  // 2 pi / 256
constexpr int32_t kEnvelopeTop = 64 * 65536;
}

EnvelopeShape VolumeEnvelopeOf(const Instrument& in) {
  return {in.volumeType, in.volumePointCount, in.volumePoints, in.volumeLoopEnd, in.volumeLoopStart,
          in.volumeSustain};
}

EnvelopeShape PanningEnvelopeOf(const Instrument& in) {
  return {in.panningType, in.panningPointCount, in.panningPoints, in.panningLoopEnd,
          in.panningLoopStart, in.panningSustain};
}

int32_t EnvelopeSlope(const EnvelopePoint& a, const EnvelopePoint& b) {
  int32_t dx = int32_t{b.x} - int32_t{a.x};
  if (dx == 0) return 0;
  return (int32_t{b.y} * 65536 - int32_t{a.y} * 65536) / dx;
}

void StepEnvelope(Channel& channel, EnvelopeState& state, const EnvelopeShape& shape, uint8_t flag) {
  // Point indices come from the file; only the 20 stored points are ever read.
  int count = shape.pointCount < kEnvelopePoints ? shape.pointCount : kEnvelopePoints;
  if (state.point < count) {
    if (state.tick != shape.points[state.point].x) {
      // Points out of order in a damaged file are never reached; the value then stops at the
      // edge of the envelope's range instead of running on.
      state.valueFixed = std::clamp(state.valueFixed + state.deltaFixed, 0, kEnvelopeTop);
    } else {
      // The loop is tested before the end and sustain checks, which then see the loop's start
      // point. Resetting tick to that point's x keeps position and time in step.
      if ((shape.type & kEnvelopeLoop) && state.point == shape.loopEnd && shape.loopStart < count) {
        state.point = shape.loopStart;
        state.tick = shape.points[state.point].x;
      }
      int p = state.point;
      // Returning without advancing tick or point brings later calls back here, so the last value
      // holds.
      if (p >= count - 1) {
        state.value = shape.points[count - 1].y;
        state.valueFixed = state.value << 16;
        state.done = 1;
        channel.updateFlags |= flag;
        return;
      }
      // Time stands still here until keyOff is set; the next call then continues from this point.
      if ((shape.type & kEnvelopeSustain) && p == shape.sustain && channel.keyOff == 0) {
        state.value = shape.points[p].y;
        state.valueFixed = state.value << 16;
        channel.updateFlags |= flag;
        return;
      }
      // From 0 to 64 over 10 ticks the slope is 4194304 / 10 = 419430. Reloading the exact y at
      // each point discards the truncation error.
      state.deltaFixed = EnvelopeSlope(shape.points[p], shape.points[p + 1]);
      state.valueFixed = int32_t{shape.points[p].y} * 65536;
      state.point = p + 1;
    }
  }
  state.value = state.valueFixed >> 16;
  state.tick += 1;
  channel.updateFlags |= flag;
}

void AutoVibrato(Channel& channel, const Instrument& instrument) {
  int pos = channel.autoVibratoPosition;
  int v;
  switch (instrument.vibratoType) {
    case 1: v = pos < 128 ? 64 : -64; break;
    // Falls from 0 to -64 at 127, jumps to 64 at 128, then falls back to 0.
    case 2: v = (128 - ((pos + 128) % 256)) >> 1; break;
    case 3: v = (128 - ((384 - pos) % 256)) >> 1; break;
    default:  // 0, and the undefined types above 3, are the sine
      v = static_cast<int>(std::sin(pos * static_cast<double>(kAutoVibratoAngle)) * 64);
      break;
  }
  v *= instrument.vibratoDepth;
  // Fades the depth in: with sweep 4 and counter 1, 512 becomes 128, a delta of 2 instead of 8.
  if (instrument.vibratoSweep != 0) v = channel.autoVibratoSweep * v / instrument.vibratoSweep;
  channel.periodDelta += v >> 6;
  channel.autoVibratoSweep += 1;
  if (channel.autoVibratoSweep > instrument.vibratoSweep) channel.autoVibratoSweep = instrument.vibratoSweep;
  channel.autoVibratoPosition += instrument.vibratoRate;
  if (channel.autoVibratoPosition > 255) channel.autoVibratoPosition -= 256;
  channel.updateFlags |= kFrequencyChanged;
}

}  // namespace vantoris
