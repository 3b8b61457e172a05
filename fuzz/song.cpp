// Fuzzes the XM loader and a few seconds of playback: whatever the bytes, loading either refuses
// the module or plays it without touching memory outside any buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "music/offline_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantoris::OfflineSongRenderer renderer;
  std::string error;
  if (!renderer.Open(data, size, 22050, &error)) return 0;
  std::vector<int16_t> pcm(22050 * 2);
  for (int second = 0; second < 3; ++second) renderer.Render(pcm.data(), 22050);
  return 0;
}
