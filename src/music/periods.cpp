/*
 * Turns notes into periods, which shrink as notes rise, and periods into frequencies. A period
 * suits only its own table's function: linear ones enter an exponent, Amiga ones divide a clock.
 */
#include "music/periods.h"

#include <cmath>
#include <cstdlib>

namespace vantoris {

namespace {

constexpr float kTwelfth = 1.0f / 12.0f;      // 0.083333336
constexpr float kLinearStep = 1.0f / 768.0f;  // 0.0013020834
constexpr uint32_t kMinFrequency = 100;
constexpr int64_t kAmigaClock = 14317056;

int32_t AmigaBase(int steps) {
  return static_cast<int32_t>(std::pow(2.0, steps * static_cast<double>(kTwelfth)) * 13.375);
}

}  // namespace

int32_t AmigaPeriod(int note, int finetune) {
  int32_t p0 = AmigaBase(132 - note);
  if (finetune < 0 && note != 0) {
    // A negative finetune leans towards the note below: note 48 at -64 goes from 1712 halfway to
    // 1813, giving 1762. Note 0 extrapolates from the note above instead.
    int32_t p1 = AmigaBase(133 - note);
    return p0 + ((p0 - p1) * std::abs(finetune)) / -128;
  }
  int32_t p1 = AmigaBase(131 - note);
  return p0 + ((p0 - p1) * finetune) / -128;
}

// Note 48 gives 4608, which LinearFrequency turns into 8363 Hz.
int32_t LinearPeriod(int note, int finetune) { return 7680 - note * 64 - finetune / 2; }

uint32_t LinearFrequency(int32_t period, int32_t periodDelta) {
  double exponent = (4608 - period + periodDelta) * static_cast<double>(kLinearStep);
  double freq = std::pow(2.0, exponent) * 8363.0;
  // Far out-of-range periods (slides gone wild) stay finite and playable.
  if (!(freq < 4.0e9)) freq = 4.0e9;
  // The cap lies below 2^32, so the conversion is defined.
  uint32_t f = static_cast<uint32_t>(freq);
  return f < kMinFrequency ? kMinFrequency : f;
}

uint32_t AmigaFrequency(int32_t period, int32_t periodDelta) {
  // Widened before adding, so the sum cannot overflow.
  int64_t p = int64_t{period} + periodDelta;
  if (p <= 0) return kMinFrequency;  // no meaningful pitch; keeps the division defined
  int64_t f = kAmigaClock / p;
  return f < kMinFrequency ? kMinFrequency : static_cast<uint32_t>(f);
}

}  // namespace vantoris
