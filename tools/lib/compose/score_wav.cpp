/*
 * Walks the chunks in file order, remembering the format fields until the first data chunk, which
 * is decoded to mono frames and ends the reading. Chunks with other ids are skipped. The rate is
 * stored as soon as a format chunk is seen, so a failed call can still have changed the sound.
 */
#include "compose/score_wav.h"

#include "io/input_file.h"

namespace vantoris {
namespace {

// The top byte is widened to unsigned first, since shifting 128 or more into an int's sign bit
// would overflow.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

bool ReadWavFile(const std::string& path, WavSound& sound, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(path, kWavInput, &bytes, &error)) {
    error.erase(0, path.size() + 2);  // the caller names the file
    return false;
  }
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
    error = "not a RIFF WAVE file";
    return false;
  }
  int channels = 0, bits = 0, format = 0;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    std::string id(bytes.begin() + pos, bytes.begin() + pos + 4);
    // Held in 64 bits so that adding a size near 4 GB cannot wrap past the bounds check.
    uint64_t size = Le32(&bytes[pos + 4]);
    size_t body = pos + 8;
    if (body + size > bytes.size()) {
      error = "chunk '" + id + "' runs past the end of the file";
      return false;
    }
    if (id == "fmt " && size >= 16) {
      format = Le16(&bytes[body]);
      channels = Le16(&bytes[body + 2]);
      sound.rate = static_cast<int>(Le32(&bytes[body + 4]));
      bits = Le16(&bytes[body + 14]);
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) {
        error = "the data chunk comes before the format chunk";
        return false;
      }
      if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || sound.rate <= 0) {
        error = "only 16-bit PCM mono or stereo is supported";
        return false;
      }
      // Rounds down, dropping an incomplete last frame: 10 stereo bytes give 2 frames.
      size_t count = size / (2 * channels);
      sound.frames.resize(count);
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &bytes[body + i * 2 * channels];
        int value = static_cast<int16_t>(Le16(p));
        // Summed as int because two 16-bit values can exceed 16 bits: 30000 and 20000 average to
        // 25000.
        if (channels == 2) value = (value + static_cast<int16_t>(Le16(p + 2))) / 2;
        sound.frames[i] = static_cast<int16_t>(value);
      }
      return true;
    }
    // Chunks are padded to even length, so a size of 5 advances by 6.
    pos = body + size + (size & 1);
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

}  // namespace vantoris
