#include "loader/deform_map.h"

#include <cmath>

#include "loader/data_reader.h"

namespace vantoris {

namespace {

// The row or column a coordinate selects, or -1 when it lies outside the map. The product is formed
// in double precision and truncated toward zero; coordinates too large for an int (or NaN) are
// reduced with fmod, which agrees with the integer modulo wherever both are defined.
int MapIndex(float coordinate, bool noWrap) {
  double index = std::trunc(static_cast<double>(coordinate) * 255.0);
  if (!noWrap) {
    index = std::fmod(index, 256.0);  // NaN for NaN and infinities
    if (index < 0) index += 256.0;
  }
  if (!(index >= 0 && index <= 255)) return -1;
  return static_cast<int>(index);
}

}  // namespace

float SampleDeformMap(const uint8_t* map, float u, float v, int channel, bool noWrap) {
  const int row = MapIndex(u, noWrap);
  const int column = MapIndex(v, noWrap);
  if (row < 0 || column < 0) return 0.0f;
  const uint8_t* pixel = map + (row * 256 + column) * 4;
  int value = 0;
  if (channel >= 0 && channel <= 2)
    value = pixel[channel];
  else if (channel == 3)
    value = (pixel[0] + pixel[1] + pixel[2]) / 3;
  return Fraction(static_cast<uint8_t>(value));
}

}  // namespace vantoris
