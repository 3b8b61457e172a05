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

// One channel of delta-coded values starting at `raw`: `frames` values of `width` bytes.
void DecodeDeltas(const uint8_t* raw, uint32_t frames, bool sixteenBit, int32_t* out) {
  uint16_t sum = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    uint16_t value = sixteenBit ? static_cast<uint16_t>(raw[2 * i] | (raw[2 * i + 1] << 8))
                                : static_cast<uint16_t>(raw[i] << 8);  // 8-bit values sit in the high byte
    sum = static_cast<uint16_t>(sum + value);
    out[i] = static_cast<int16_t>(sum);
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
  std::vector<int32_t> values;
  if (e.adpcm) {
    const size_t packed = available > kAdpcmTableBytes ? available - kAdpcmTableBytes : 0;
    s.length = static_cast<uint32_t>(std::min<uint64_t>(s.length, uint64_t{packed} * 2));
    values = std::vector<int32_t>(s.length);
    const int8_t* table = reinterpret_cast<const int8_t*>(raw);
    int8_t value = 0;
    for (uint32_t i = 0; i < s.length; ++i) {
      uint8_t byte = raw[kAdpcmTableBytes + i / 2];
      value = static_cast<int8_t>(value + table[(i & 1) ? byte >> 4 : byte & 15]);
      values[i] = value * 256;
    }
  } else {
    const size_t width = e.sixteenBit ? 2 : 1;
    if (!e.stereo) {
      s.length = static_cast<uint32_t>(std::min<uint64_t>(s.length, available / width));
      values = std::vector<int32_t>(s.length);
      DecodeDeltas(raw, s.length, e.sixteenBit, values.data());
    } else {
      // The right channel starts after the whole left one; a file cut inside the right channel
      // keeps the frames both hold, and one cut inside the left keeps the left alone.
      const size_t half = size_t{s.length} * width;
      const uint32_t leftFrames = static_cast<uint32_t>(std::min<uint64_t>(s.length, available / width));
      const uint32_t rightFrames = available > half ? static_cast<uint32_t>((available - half) / width) : 0;
      s.length = rightFrames > 0 ? std::min(leftFrames, rightFrames) : leftFrames;
      values = std::vector<int32_t>(s.length);
      DecodeDeltas(raw, s.length, e.sixteenBit, values.data());
      if (rightFrames > 0) {
        std::vector<int32_t> right(s.length);
        DecodeDeltas(raw + half, s.length, e.sixteenBit, right.data());
        for (uint32_t i = 0; i < s.length; ++i) values[i] = (values[i] + right[i]) >> 1;
      }
    }
  }
  ClipLoop(s);
  s.bits = 16;
  if (s.length == 0) return;
  s.data = std::vector<int16_t>(size_t{s.length} + kSampleGuardValues);
  for (uint32_t i = 0; i < s.length; ++i) s.data[i] = static_cast<int16_t>(values[i]);
  const uint32_t end = s.loopStart + s.loopLength;
  if (s.loopMode == kLoopPingPong) s.data[end] = s.data[end - 1];
  else if (s.loopMode == kLoopForward) s.data[end] = s.data[s.loopStart];
  PrepareLoopRun(s);
}

}  // namespace vantoris
