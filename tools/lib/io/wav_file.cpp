/*
 * Builds a whole WAV file in memory, header first and samples after it, and hands it to
 * WriteOutputFile in one piece. All numbers are stored little-endian whatever the machine's own
 * order is.
 */
#include "io/wav_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/output_file.h"

namespace vantoris {

namespace {

// Lowest byte first: 44100 (0xAC44) in four bytes becomes 44 AC 00 00.
void PutLe(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> WavHeader(int sampleRate, uint32_t dataBytes) {
  std::vector<uint8_t> h(44);
  uint8_t* p = h.data();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size leaves out its own 8 bytes of tag and size, hence 44 - 8 = 36 plus the samples.
  PutLe(p + 4, 36 + dataBytes, 4);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutLe(p + 16, 16, 4);
  PutLe(p + 20, 1, 2);  // PCM
  PutLe(p + 22, 2, 2);  // stereo
  PutLe(p + 24, static_cast<uint32_t>(sampleRate), 4);
  // Bytes per second at 4 bytes a frame: 44100 Hz gives 176400.
  PutLe(p + 28, static_cast<uint32_t>(sampleRate) * 4, 4);
  PutLe(p + 32, 4, 2);
  PutLe(p + 34, 16, 2);
  std::memcpy(p + 36, "data", 4);
  PutLe(p + 40, dataBytes, 4);
  return h;
}

bool WriteWav(const std::string& path, int sampleRate, const int16_t* samples, int64_t frames,
              std::string* error) {
  // Keeps 36 + dataBytes within 32 bits; the largest count accepted is 1073741814 frames.
  if (frames < 0 || frames > (0xFFFFFFFFll - 36) / 4) {
    *error = path + ": the sound is too long for a WAV file";
    return false;
  }
  const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
  std::vector<uint8_t> bytes = WavHeader(sampleRate, dataBytes);
  bytes.resize(bytes.size() + dataBytes);
  uint8_t* out = bytes.data() + 44;
  if constexpr (std::endian::native == std::endian::little) {
    // With no frames `samples` may be null, which memcpy does not allow even for size 0.
    if (dataBytes) std::memcpy(out, samples, dataBytes);
  } else {
    for (int64_t i = 0; i < frames * 2; ++i) {
      const auto v = static_cast<uint16_t>(samples[i]);
      out[2 * i] = static_cast<uint8_t>(v);
      out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
  return WriteOutputFile(path, bytes, error);
}

}  // namespace vantoris
