#include "texgen/generate_cells.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/crt_random.h"
#include "texgen/texture_tables.h"

namespace vantoris {

// The pixel value is trunc(min(255, m)), where m starts at 255 as a float and each point lowers it
// to float(v) when v = factor * D < m in double precision. Rounding to float and truncation are both
// monotonic, so that result equals the smallest of the per-entry bytes
//   B[row][col] = v < 255 ? trunc(float(v)) : 255
// over all points, in any order. B depends only on the scale, so it is built once per call and the
// per-point work becomes a byte minimum over the part of each table row where B is below 255.
namespace {

constexpr int kSize = 256;

struct ScaledTable {
  uint8_t bytes[kSize][kSize];
  int first[kSize];  // columns first..last of a row hold every byte below 255
  int last[kSize];   // (last < first: the row changes nothing)
};

void BuildScaledTable(double factor, ScaledTable& table) {
  const float* distance = DistanceTableRows();
  for (int row = 0; row < kSize; ++row) {
    int first = kSize, last = -1;
    for (int col = 0; col < kSize; ++col) {
      double v = factor * static_cast<double>(distance[row * kSize + col]);
      uint8_t b = 255;
      if (v < 255.0) {
        b = static_cast<uint8_t>(static_cast<int>(static_cast<float>(v)));
        if (b < 255) {
          first = std::min(first, col);
          last = col;
        }
      }
      table.bytes[row][col] = b;
    }
    table.first[row] = first;
    table.last[row] = last;
  }
}

}  // namespace

void GenerateCells(uint8_t* layer, int channel, int count, int scale, uint32_t seed) {
  if (channel < 0 || channel > 3) return;
  CrtSrand(seed);
  std::vector<int> px(count > 0 ? count : 0), py(px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    px[i] = CrtRand() & 255;
    py[i] = CrtRand() & 255;
  }

  auto table = std::make_unique<ScaledTable>();
  BuildScaledTable(5.0 * scale, *table);

  std::vector<uint8_t> result(kSize * kSize, 255);
  for (size_t i = 0; i < px.size(); ++i) {
    // Pixel (x, y) reads table entry ((py + y) mod 256, (px + x) mod 256).
    for (int row = 0; row < kSize; ++row) {
      int first = table->first[row], last = table->last[row];
      if (last < first) continue;
      int y = (row - py[i]) & 255;
      uint8_t* out = &result[y * kSize];
      // Columns first..last of the table row are pixels x = col - px (mod 256): one run of pixels,
      // split in two where it wraps past column 255.
      int xStart = (first - px[i]) & 255;
      int length = last - first + 1;
      const uint8_t* source = &table->bytes[row][first];
      int headLength = std::min(length, kSize - xStart);
      for (int j = 0; j < headLength; ++j) out[xStart + j] = std::min(out[xStart + j], source[j]);
      for (int j = headLength; j < length; ++j) out[j - headLength] = std::min(out[j - headLength], source[j]);
    }
  }

  for (int p = 0; p < kSize * kSize; ++p) layer[p * 4 + channel] = result[p];
}

}  // namespace vantoris
