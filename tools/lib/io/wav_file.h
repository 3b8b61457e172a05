// 16-bit stereo PCM WAV files: the show's sound for video tracks and offline renders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantoris {

// The 44-byte header of a 16-bit stereo PCM file at `sampleRate` holding `dataBytes` of samples.
std::vector<uint8_t> WavHeader(int sampleRate, uint32_t dataBytes);

// Writes `frames` interleaved stereo frames through OutputFile (io/output_file.h), so a failed
// write never leaves a partial file under the final name. False with one line
// in `error`; also when the sound is too long for the format's 32-bit sizes.
bool WriteWav(const std::string& path, int sampleRate, const int16_t* samples, int64_t frames,
              std::string* error);

}  // namespace vantoris
