/*
 * Scores how alike two recordings are by comparing their spectra window by window. ReadPcmWav
 * loads the interleaved samples; SpectralSimilarity takes the same window from both, FrameSpectrum
 * mixes and weights it, and Fft turns it into frequencies. Only magnitudes are compared, so phase
 * is ignored, and the recordings are not shifted to line up, so they must start together.
 */
#include "support/render_compare.h"

#include <complex>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vantoris::test {

namespace {

// Must be a power of two for Fft. At 44100 Hz a window lasts about 23 ms and its frequencies lie
// about 43 Hz apart.
constexpr int kSpectrumFrame = 1024;
constexpr double kQuietFrame = 32768.0 * 1e-3;  // -60 dBFS: frames below it in both renders are skipped
constexpr double kPi = 3.14159265358979323846;

// In-place radix-2 FFT of kSpectrumFrame values.
void Fft(std::vector<std::complex<double>>& x) {
  const size_t n = x.size();
  // Puts the values in bit-reversed order, with j counting from the top bit down: for n = 8, i =
  // 1, 2, 3 gives j = 4, 2, 6. The i < j test swaps a pair once and not back again.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const std::complex<double> turn = std::polar(1.0, -2 * kPi / static_cast<double>(length));
    for (size_t i = 0; i < n; i += length) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < length / 2; ++k, w *= turn) {
        const std::complex<double> u = x[i + k], v = x[i + k + length / 2] * w;
        x[i + k] = u + v;
        x[i + k + length / 2] = u - v;
      }
    }
  }
}

// The magnitude spectrum of the mono mix of one frame (Hann window) and the frame's RMS level.
std::vector<double> FrameSpectrum(const Pcm& pcm, size_t frame, double* rms) {
  std::vector<std::complex<double>> x(kSpectrumFrame);
  double power = 0;
  for (int i = 0; i < kSpectrumFrame; ++i) {
    double sum = 0;
    const size_t at = (frame * kSpectrumFrame + static_cast<size_t>(i)) * static_cast<size_t>(pcm.channels);
    for (int c = 0; c < pcm.channels; ++c) sum += pcm.samples[at + static_cast<size_t>(c)];
    const double mono = sum / pcm.channels;
    // The level is taken before the window weighting, which would lower it and shift the quiet
    // limit.
    power += mono * mono;
    x[static_cast<size_t>(i)] = mono * (0.5 - 0.5 * std::cos(2 * kPi * i / kSpectrumFrame));
  }
  *rms = std::sqrt(power / kSpectrumFrame);
  Fft(x);
  // For real input the upper half mirrors the lower, so bins 0 to 512 hold everything.
  std::vector<double> magnitude(kSpectrumFrame / 2 + 1);
  for (size_t k = 0; k < magnitude.size(); ++k) magnitude[k] = std::abs(x[k]);
  return magnitude;
}

}  // namespace

Pcm ReadPcmWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Pcm pcm;
  // Walk the chunks: "fmt " gives the channel count, "data" the 16-bit samples.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    const std::string id(bytes.data() + at, 4);
    if (id == "fmt " && at + 12 <= bytes.size()) {
      uint16_t channels;
      std::memcpy(&channels, bytes.data() + at + 10, 2);
      pcm.channels = channels;
    } else if (id == "data" && pcm.channels > 0) {
      // The stated size is capped by the bytes present, so a cut-off file gives what it has. An
      // incomplete last frame is dropped: 7 stereo samples keep 6.
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      pcm.samples.resize(n - n % static_cast<size_t>(pcm.channels));
      std::memcpy(pcm.samples.data(), bytes.data() + at + 8, pcm.samples.size() * 2);
      break;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 14 bytes.
    at += 8 + size + (size & 1);
  }
  return pcm;
}

double SpectralSimilarity(const Pcm& a, const Pcm& b, double seconds, int sampleRate) {
  if (a.channels <= 0 || b.channels <= 0) return NAN;
  size_t frames = std::min(a.frames(), b.frames());
  frames = std::min(frames, static_cast<size_t>(seconds * sampleRate));
  double sum = 0;
  int counted = 0;
  for (size_t f = 0; f < frames / kSpectrumFrame; ++f) {
    double rmsA, rmsB;
    const std::vector<double> sa = FrameSpectrum(a, f, &rmsA), sb = FrameSpectrum(b, f, &rmsB);
    // A window where just one recording sounds still counts and scores near 0, so a missing note
    // lowers the mean.
    if (rmsA < kQuietFrame && rmsB < kQuietFrame) continue;
    double dot = 0, normA = 0, normB = 0;
    for (size_t k = 0; k < sa.size(); ++k) {
      dot += sa[k] * sb[k];
      normA += sa[k] * sa[k];
      normB += sb[k] * sb[k];
    }
    sum += dot / (std::sqrt(normA * normB) + 1e-9);
    ++counted;
  }
  return counted ? sum / counted : NAN;
}

}  // namespace vantoris::test
