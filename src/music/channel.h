// One pattern channel's playing state: the note, volume, panning and period the player works
// on, its envelopes, fadeout and auto-vibrato, and the memories of the effects.
#pragma once

#include <cstdint>

#include "music/song.h"

namespace vantoris {

struct Voice;

// Channel::updateFlags: what UpdateVoice passes on to the channel's voice at the end of a tick.
inline constexpr uint8_t kFrequencyChanged = 0x01;
inline constexpr uint8_t kVolumeChanged = 0x02;
inline constexpr uint8_t kPanningChanged = 0x04;
inline constexpr uint8_t kTrigger = 0x08;
inline constexpr uint8_t kCutVoice = 0x10;  // the triggered note starts silent (sample offset past its end)
inline constexpr uint8_t kRestartVoice = 0x20;

struct EnvelopeState {
  int32_t tick = 0;        // envelope time in ticks
  int32_t point = 0;       // index of the next point
  int32_t valueFixed = 0;  // 16.16
  int32_t value = 0;       // 0..64
  int32_t deltaFixed = 0;  // 16.16 per tick
  uint8_t done = 0;        // 1 once the last point is reached
};

struct Channel {
  uint8_t note = 0;  // 0-based
  uint8_t updateFlags = 0;
  Voice* voice = nullptr;
  int32_t period = 0;
  int32_t volume = 0;
  int32_t panning = 0;
  int32_t volumeDelta = 0;  // this tick only (tremolo, tremor)
  int32_t periodDelta = 0;  // this tick only (vibrato, arpeggio, auto-vibrato)
  EnvelopeState volumeEnvelope;
  EnvelopeState panningEnvelope;
  int32_t fadeVolume = 0;  // 65536 = full
  int32_t autoVibratoPosition = 0;
  int32_t autoVibratoSweep = 0;
  uint8_t keyOff = 0;
  uint8_t instrument = 0;  // 0-based
  uint8_t realNote = 0;    // note + relative note, 0-based
  int32_t notePeriod = 0;  // period of the last note given: the tone portamento target
  uint8_t lastEffect = 0;

  // Effect memories and states.
  int32_t sampleOffsetMemory = 0;
  uint8_t portaDownMemory = 0;
  uint8_t portaUpMemory = 0;
  uint8_t extraFinePortaDownMemory = 0;
  uint8_t extraFinePortaUpMemory = 0;
  uint8_t volumeSlideMemory = 0;
  uint8_t panSlideMemory = 0;
  uint8_t retrigVolumeMode = 0;
  uint8_t retrigInterval = 0;
  int32_t portaTarget = 0;
  uint8_t portaSpeed = 0;
  int8_t vibratoPosition = 0;  // -32..31
  uint8_t vibratoSpeed = 0;
  uint8_t vibratoDepth = 0;
  int8_t tremoloPosition = 0;  // -32..31
  uint8_t tremoloSpeed = 0;
  uint8_t tremoloDepth = 0;
  uint8_t tremorCount = 0;   // ticks left in the current tremor phase, after this one
  uint8_t tremorOn = 0;      // ticks of sound, less one
  uint8_t tremorOff = 0;     // ticks of silence, less one
  uint8_t tremorSounding = 0;  // the phase the tremor is in; 0 before its first tick
  uint8_t retrigCount = 0;   // ticks since the last multi retrigger
  int32_t loopRow = 0;
  int32_t loopCount = 0;
  uint8_t waveControl = 0;  // low nibble vibrato waveform, high nibble tremolo waveform
  uint8_t fineVolumeUpMemory = 0;
  uint8_t fineVolumeDownMemory = 0;
  uint8_t finePortaUpMemory = 0;
  uint8_t finePortaDownMemory = 0;

  // What the last triggered note plays: its instrument (envelopes, fadeout, auto-vibrato) and
  // sample (default volume and panning, loop). Null before the first note.
  const Instrument* playingInstrument = nullptr;
  const Sample* playingSample = nullptr;
  int8_t finetune = 0;      // of the playing note: the sample's, or the row's E5x
  uint16_t fadeoutSpeed = 0;  // taken from the instrument when it is triggered
};

}  // namespace vantoris
