// Comparing our renders with an independent player's: running the shared wavcmp.py and reading its
// "name=value" figures (loudness envelope, balance, centroid), and a measure that hears pitch, the
// mean cosine similarity of the short-time spectra of two renders.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vantoris::test {

// Everything the command prints on standard output ("" when it cannot be started).
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

// The value printed as "name=value", or NaN when it is missing (so every bound on it fails).
inline double Field(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + "=");
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + name.size() + 1, nullptr);  // "nan" reads as NaN
}

// The 16-bit PCM of a WAV file, interleaved; no channels when it cannot be read.
struct Pcm {
  int channels = 0;
  std::vector<int16_t> samples;
  size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};
Pcm ReadPcmWav(const std::string& path);

// How alike two renders sound note by note: the magnitude spectra of successive 1024-frame windows
// (Hann, channels mixed to mono) compared by cosine similarity, averaged over the windows of the
// first `seconds` where either render is above -60 dBFS. 1 for the same pitches and timbre at the
// same times whatever the level; a wrong note or a note at the wrong time lowers it. NaN when
// no window sounds.
double SpectralSimilarity(const Pcm& a, const Pcm& b, double seconds, int sampleRate = 44100);

}  // namespace vantoris::test
