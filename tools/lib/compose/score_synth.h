// Sample synthesis for scores: a sum of oscillators shaped by amplitude and pitch envelopes, a
// state-variable filter and a soft-clipping drive, rendered at a chosen rate and normalised to
// full scale. Deterministic: the same description always renders the same values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoris {

enum class Waveform { Sine, Square, Saw, Triangle, Noise };
enum class FilterKind { None, LowPass, HighPass, BandPass };

struct Oscillator {
  Waveform wave = Waveform::Sine;
  double level = 1.0;
  double detuneCents = 0.0;
  double duty = 0.5;  // square waves: the share of the cycle spent high
};

struct EnvelopeStep {
  double timeMs = 0;
  double value = 0;
};

struct SynthVoice {
  std::vector<Oscillator> oscillators;
  double frequency = 261.6255653;       // Hz of the oscillators at pitch offset 0
  double rate = 16726;                  // frames per second of the rendered data
  double lengthMs = 500;
  std::vector<EnvelopeStep> amplitude;  // level 0..1 by time; empty = constant 1
  std::vector<EnvelopeStep> pitch;      // semitones by time; empty = constant 0
  FilterKind filter = FilterKind::None;
  double cutoffHz = 1000, cutoffEndHz = 0;  // cutoffEndHz > 0 sweeps over the length
  double resonance = 0.7;               // filter Q
  double drive = 0;                     // 0 = clean; larger values saturate harder
  uint32_t seed = 1;                    // noise generator
};

// Interpolates an envelope linearly between its steps and holds its ends.
double EnvelopeAt(const std::vector<EnvelopeStep>& steps, double timeMs, double fallback);

// Renders `frames` values (the voice's length when 0). Peaks are scaled to 0.95 of full scale.
std::vector<int16_t> RenderVoice(const SynthVoice& voice, size_t frames = 0);

// Whether the voice repeats exactly every cycle of its frequency (no noise, no detune, no pitch
// movement), so a loop over whole cycles is seamless.
bool IsPeriodic(const SynthVoice& voice);

}  // namespace vantoris
