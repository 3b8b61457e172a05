#include "texgen/generate_cells.h"

#include <memory>
#include <vector>

#include "platform/crt_random.h"
#include "texgen/texture_tables.h"

namespace vantoris {

// The pixel value is trunc(min(255, m)), where m starts at 255 as a float and each point lowers it
// to float(v) when v = factor * D < m in double precision. Rounding to float and truncation are both
// monotonic, so that result equals the smallest of the per-entry bytes
//   B[row][col] = v < 255 ? trunc(float(v)) : 255
// over all points, in any order. B depends only on the scale, so it is built once per call and
// each point becomes a byte minimum over the table rows where B has anything below 255 (the rest
// of its cone is clamped away), which the compiler turns into wide vector instructions.
namespace {

constexpr int kSize = 256;

struct ScaledTable {
  uint8_t bytes[kSize][2 * kSize];  // each row twice over, so a wrapped run of columns is contiguous
  bool active[kSize];               // the row holds a byte below 255
};

void BuildScaledTable(double factor, ScaledTable& table) {
  const float* distance = DistanceTableRows();
  for (int row = 0; row < kSize; ++row) {
    bool active = false;
    for (int col = 0; col < kSize; ++col) {
      double v = factor * static_cast<double>(distance[row * kSize + col]);
      uint8_t b = 255;
      if (v < 255.0) b = static_cast<uint8_t>(static_cast<int>(static_cast<float>(v)));
      active = active || b < 255;
      table.bytes[row][col] = b;
      table.bytes[row][col + kSize] = b;
    }
    table.active[row] = active;
  }
}

void MinimumRow(uint8_t* __restrict out, const uint8_t* __restrict source) {
  for (int x = 0; x < kSize; ++x) out[x] = source[x] < out[x] ? source[x] : out[x];
}

}  // namespace

void GenerateCells(uint8_t* layer, int channel, int count, int scale, uint32_t seed) {
  if (channel < 0 || channel > 3) return;
  auto table = std::make_unique<ScaledTable>();
  BuildScaledTable(5.0 * scale, *table);

  // Pixel (x, y) reads table entry ((py + y) mod 256, (px + x) mod 256). The table draws no random
  // numbers, so each point can be drawn just before it is applied.
  CrtRandom random(seed);
  std::vector<uint8_t> result(kSize * kSize, 255);
  for (int i = 0; i < count; ++i) {
    const int px = random.Next() & 255;
    const int py = random.Next() & 255;
    for (int row = 0; row < kSize; ++row) {
      if (!table->active[row]) continue;
      int y = (row - py) & 255;
      MinimumRow(&result[y * kSize], &table->bytes[row][px]);
    }
  }

  for (int p = 0; p < kSize * kSize; ++p) layer[p * 4 + channel] = result[p];
}

}  // namespace vantoris
