// The deformer's map: a 256 x 256 RGBA image (rows of 256 pixels) copied from a texture page layer,
// sampled at a vertex's texture coordinates. Row = u x 255 and column = v x 255, truncated toward
// zero; with wrapping they repeat every 256/255 in u and v, without it the map is 0 outside.
#pragma once

#include <cstdint>

namespace vantoris {

constexpr int kDeformMapBytes = 256 * 256 * 4;

// Channel 0 red, 1 green, 2 blue, 3 the integer mean of the three; any other channel gives 0.
// The result is the byte times the float nearest 1/255.
float SampleDeformMap(const uint8_t* map, float u, float v, int channel, bool noWrap);

}  // namespace vantoris
