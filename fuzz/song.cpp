// Fuzzes the XM loader and a few seconds of playback: whatever the bytes, loading either refuses
// the module or plays it without touching memory outside any buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "offline/offline_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantoris::OfflineSongRenderer renderer;
  std::string error;
  // A low rate keeps mixing cheap, so each input plays many ticks: ten seconds of song.
  constexpr int kRate = 8000;
  if (!renderer.Open(data, size, kRate, &error)) return 0;
  std::vector<int16_t> pcm(kRate * 2);
  for (int second = 0; second < 10; ++second) renderer.Render(pcm.data(), kRate);
  return 0;
}
