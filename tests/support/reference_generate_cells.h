// The cellular pattern written out as its definition: every pixel visits every point. Slow, kept
// as the yardstick the fast version is measured and checked against.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/crt_random.h"
#include "texgen/texture_tables.h"

namespace vantoris {

inline void ReferenceGenerateCells(uint8_t* layer, int channel, int count, int scale, uint32_t seed) {
  static float distance[256][256];
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) distance[y][x] = DistanceTable(y, x);

  CrtRandom random(seed);
  std::vector<int> px(count), py(count);
  for (int i = 0; i < count; ++i) {
    px[i] = random.Next() & 255;
    py[i] = random.Next() & 255;
  }
  double factor = 5.0 * scale;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      float m = 255.0f;
      for (int i = 0; i < count; ++i) {
        double v = factor * distance[(py[i] + y) % 256][(px[i] + x) % 256];
        if (v < m) m = static_cast<float>(v);
      }
      if (m < 0) m = 0;
      if (m > 255) m = 255;
      layer[(y * 256 + x) * 4 + channel] = static_cast<uint8_t>(static_cast<int>(m));
    }
  }
}

}  // namespace vantoris
