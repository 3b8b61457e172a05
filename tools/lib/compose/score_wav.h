// Reads 16-bit PCM WAV files for score samples; stereo is mixed down to mono.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoris {

struct WavSound {
  std::vector<int16_t> frames;
  int rate = 0;
};

// Returns false with a one-line reason (the file's name is the caller's to add).
bool ReadWavFile(const std::string& path, WavSound& sound, std::string& error);

}  // namespace vantoris
