// The cellular pattern (operation 3): one channel of one layer gets, at every pixel, the scaled
// distance to the nearest of `count` random points, measured around the wrap, clamped to 255.
#pragma once

#include <cstdint>

namespace vantoris {

// Writes channel `channel` (0..3) of a 256 x 256 RGBA layer; the other channels are untouched.
// Reseeds the runtime generator with `seed` and draws two numbers per point (x, then y).
void GenerateCells(uint8_t* layer, int channel, int count, int scale, uint32_t seed);

}  // namespace vantoris
