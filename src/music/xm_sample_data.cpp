#include "music/xm_sample_data.h"

#include <algorithm>
#include <vector>

#include "music/mixer.h"
#include "music/song.h"

namespace vantoris {

namespace {

// Clips a sample's loop to its data; a loop with nothing left in it is switched off.
void ClipLoop(Sample& s) {
  if (s.loopMode != kLoopOff) {
    if (s.loopStart >= s.length) s.loopLength = 0;
    else if (uint64_t{s.loopStart} + s.loopLength > s.length) s.loopLength = s.length - s.loopStart;
  }
  if (s.loopMode == kLoopOff || s.loopLength == 0) {
    s.loopMode = kLoopOff;
    s.loopStart = 0;
    s.loopLength = s.length;
  }
}

// One channel of delta-coded values starting at `raw`: `frames` values, 16- or 8-bit. With
// `average`, each value is averaged with the one already in `out` (the second channel of a stereo
// sample joining the first).
void DecodeDeltas(const uint8_t* raw, uint32_t frames, bool sixteenBit, bool average, int16_t* out) {
  uint16_t sum = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    uint16_t value = sixteenBit ? static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8))
                                : static_cast<uint16_t>(raw[i] << 8);  // 8-bit values sit in the high byte
    sum = static_cast<uint16_t>(sum + value);
    const int16_t decoded = static_cast<int16_t>(sum);
    out[i] = average ? static_cast<int16_t>((out[i] + decoded) >> 1) : decoded;
  }
}

}  // namespace

int64_t StoredSampleBytes(const SampleEncoding& e, uint32_t lengthField) {
  if (e.adpcm) return kAdpcmTableBytes + (int64_t{lengthField} + 1) / 2;
  return lengthField;
}

uint32_t FramesOfField(const SampleEncoding& e, uint32_t field) {
  if (e.adpcm) return field;
  if (e.sixteenBit) field /= 2;
  if (e.stereo) field /= 2;
  return field;
}

void DecodeSampleData(Sample& s, const SampleEncoding& e, const uint8_t* raw, size_t available) {
  // First the frames the bytes hold.
  const size_t width = e.sixteenBit ? 2 : 1;
  const size_t half = size_t{s.length} * width;  // where a stereo sample's right channel starts
  uint32_t rightFrames = 0;
  if (e.adpcm) {
    const size_t packed = available > kAdpcmTableBytes ? available - kAdpcmTableBytes : 0;
    s.length = static_cast<uint32_t>(std::min<uint64_t>(s.length, uint64_t{packed} * 2));
  } else {
    const uint32_t leftFrames = static_cast<uint32_t>(std::min<uint64_t>(s.length, available / width));
    // A file cut inside the right channel keeps the frames both hold, and one cut inside the left
    // keeps the left alone.
    if (e.stereo && available > half) rightFrames = static_cast<uint32_t>((available - half) / width);
    s.length = rightFrames > 0 ? std::min(leftFrames, rightFrames) : leftFrames;
  }
  ClipLoop(s);
  s.bits = 16;
  if (s.length == 0) return;
  s.data = std::vector<int16_t>(size_t{s.length} + kSampleGuardValues);
  int16_t* out = s.data.data();
  if (e.adpcm) {
    const int8_t* table = reinterpret_cast<const int8_t*>(raw);
    int8_t value = 0;
    for (uint32_t i = 0; i < s.length; ++i) {
      uint8_t byte = raw[kAdpcmTableBytes + i / 2];
      value = static_cast<int8_t>(value + table[(i & 1) ? byte >> 4 : byte & 15]);
      out[i] = static_cast<int16_t>(value * 256);
    }
  } else {
    DecodeDeltas(raw, s.length, e.sixteenBit, false, out);
    // The two channels of a stereo sample are mixed down to one.
    if (rightFrames > 0) DecodeDeltas(raw + half, s.length, e.sixteenBit, true, out);
  }
  const uint32_t end = s.loopStart + s.loopLength;
  if (s.loopMode == kLoopPingPong) out[end] = out[end - 1];
  else if (s.loopMode == kLoopForward) out[end] = out[s.loopStart];
  PrepareLoopRun(s);
}

}  // namespace vantoris
