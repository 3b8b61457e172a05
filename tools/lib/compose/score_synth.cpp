/*
 * Renders a voice in two passes: the first sums the oscillators for each frame, then filters,
 * saturates and applies the amplitude envelope in double precision; the second scales the whole
 * buffer by its peak. Oscillator phases, noise state and filter memory are locals of RenderVoice
 * that carry from frame to frame, so frames must be computed in order, and one call leaves nothing
 * behind for the next. Pitch and amplitude share the same envelope lookup.
 */
#include "compose/score_synth.h"

#include <algorithm>
#include <cmath>

namespace vantoris {
namespace {

constexpr double kPi = 3.14159265358979323846;

double WaveValue(Waveform wave, double phase, double duty, uint32_t& noise) {
  switch (wave) {
    case Waveform::Sine: return std::sin(2 * kPi * phase);
    case Waveform::Square: return phase < duty ? 1.0 : -1.0;
    case Waveform::Saw: return 1 - 2 * phase;  // falling, so its fundamental is in phase with sine and square
    // Rises from -1 at phase 0 to 1 at phase 0.5, then falls back; phase 0.25 gives 0.
    case Waveform::Triangle: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    case Waveform::Noise:
      // xorshift32: cheap, deterministic white noise
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      return static_cast<double>(noise) / 2147483648.0 - 1.0;
  }
  return 0;
}

// Topology-preserving state-variable filter: stable for every cutoff below half the rate.
struct StateVariableFilter {
  double ic1 = 0, ic2 = 0;
  double Process(double input, FilterKind kind, double cutoff, double rate, double q) {
    // The tangent grows without bound at half the rate, so the cutoff is held just below it: at
    // rate 16726 no higher than about 8196 Hz.
    double g = std::tan(kPi * std::min(cutoff, rate * 0.49) / rate);
    double k = 1.0 / std::max(q, 0.05);
    double a1 = 1 / (1 + g * (g + k));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = input - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    switch (kind) {
      case FilterKind::LowPass: return v2;
      case FilterKind::BandPass: return v1;
      case FilterKind::HighPass: return input - k * v1 - v2;
      case FilterKind::None: break;
    }
    return input;
  }
};

}  // namespace

double EnvelopeAt(const std::vector<EnvelopeStep>& steps, double timeMs, double fallback) {
  if (steps.empty()) return fallback;
  if (timeMs <= steps.front().timeMs) return steps.front().value;
  for (size_t i = 1; i < steps.size(); ++i) {
    // Getting here means the time has reached the previous step, so the divisor below is positive
    // even when steps share a time. From (0, 1) to (100, 0), time 25 gives 0.75.
    if (timeMs < steps[i].timeMs) {
      const EnvelopeStep& a = steps[i - 1];
      const EnvelopeStep& b = steps[i];
      double t = (timeMs - a.timeMs) / (b.timeMs - a.timeMs);
      return a.value + (b.value - a.value) * t;
    }
  }
  return steps.back().value;
}

// A constant nonzero pitch also fails, because the cycle then no longer matches the voice's
// frequency.
bool IsPeriodic(const SynthVoice& voice) {
  for (const Oscillator& o : voice.oscillators)
    if (o.wave == Waveform::Noise || o.detuneCents != 0) return false;
  for (const EnvelopeStep& s : voice.pitch)
    if (s.value != 0) return false;
  return true;
}

std::vector<int16_t> RenderVoice(const SynthVoice& voice, size_t frames) {
  if (frames == 0) frames = static_cast<size_t>(std::llround(voice.lengthMs * voice.rate / 1000.0));
  std::vector<double> mix(frames, 0.0);
  std::vector<double> phases(voice.oscillators.size(), 0.0);
  // Xorshift never leaves zero, so seed 0 renders as seed 1.
  uint32_t noise = voice.seed ? voice.seed : 1;
  StateVariableFilter filter;
  double lengthMs = frames * 1000.0 / voice.rate;
  for (size_t i = 0; i < frames; ++i) {
    double timeMs = i * 1000.0 / voice.rate;
    double pitch = std::exp2(EnvelopeAt(voice.pitch, timeMs, 0.0) / 12.0);
    double value = 0;
    for (size_t o = 0; o < voice.oscillators.size(); ++o) {
      const Oscillator& osc = voice.oscillators[o];
      value += osc.level * WaveValue(osc.wave, phases[o], osc.duty, noise);
      double step = voice.frequency * pitch * std::exp2(osc.detuneCents / 1200.0) / voice.rate;
      phases[o] += step;
      phases[o] -= std::floor(phases[o]);
    }
    if (voice.filter != FilterKind::None) {
      double cutoff = voice.cutoffHz;
      // Sweeps by equal ratios rather than equal steps: from 1000 to 250 Hz, the halfway point is
      // 500 Hz.
      if (voice.cutoffEndHz > 0 && lengthMs > 0)
        cutoff = voice.cutoffHz * std::pow(voice.cutoffEndHz / voice.cutoffHz, timeMs / lengthMs);
      value = filter.Process(value, voice.filter, cutoff, voice.rate, voice.resonance);
    }
    // The divisor keeps an input of 1 at 1 whatever the drive. Saturating before the envelope
    // keeps the distortion independent of the fade.
    if (voice.drive > 0) value = std::tanh(value * (1 + voice.drive)) / std::tanh(1 + voice.drive);
    mix[i] = value * EnvelopeAt(voice.amplitude, timeMs, 1.0);
  }
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::fabs(v));
  // A silent mix has no peak to divide by and stays zero; otherwise the loudest frame lands on
  // 31129 or -31129.
  double scale = peak > 0 ? 0.95 * 32767.0 / peak : 0;
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i) out[i] = static_cast<int16_t>(std::lround(mix[i] * scale));
  return out;
}

}  // namespace vantoris
