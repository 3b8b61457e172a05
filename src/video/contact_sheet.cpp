/*
 * Shrinks RGBA pictures by block averaging and copies equal-sized pictures into one opaque sheet.
 * Both functions build a new image and leave their input alone, so shrunken pictures can be passed
 * on as tiles. Unusable arguments give back a default PngImage.
 */
#include "video/contact_sheet.h"

#include <algorithm>
#include <cstring>

namespace vantoris {

PngImage ShrinkImage(const PngImage& image, int factor) {
  PngImage out;
  if (factor < 1) return out;
  out.width = image.width / factor;
  out.height = image.height / factor;
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  const int area = factor * factor;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < factor; ++dy)
          for (int dx = 0; dx < factor; ++dx)
            sum += image.rgba[(static_cast<size_t>(y * factor + dy) * image.width + x * factor + dx) * 4 + c];
        // Adding half the area rounds to nearest: with factor 2, a sum of 10 gives (10 + 2) / 4 =
        // 3, where plain division would give 2.
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = static_cast<uint8_t>((sum + area / 2) / area);
      }
    }
  }
  return out;
}

PngImage TileImages(const std::vector<PngImage>& tiles, int columns, int gap) {
  PngImage sheet;
  if (tiles.empty() || columns < 1) return sheet;
  const int w = tiles[0].width, h = tiles[0].height;
  // With fewer tiles than columns the sheet is only as wide as the tiles need.
  const int used = std::min<int>(columns, static_cast<int>(tiles.size()));
  // Rounds up: 5 tiles in 4 columns give (5 + 3) / 4 = 2 rows.
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  sheet.width = used * w + (used + 1) * gap;
  sheet.height = rows * h + (rows + 1) * gap;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
  // The fill above left alpha at 0 too; setting each fourth byte makes gaps and unused places
  // opaque black.
  for (size_t i = 3; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = 255;
  for (size_t t = 0; t < tiles.size(); ++t) {
    const PngImage& tile = tiles[t];
    // A tile of another size would break the row copies below. Its place stays black and later
    // tiles do not move up, since positions come from t.
    if (tile.width != w || tile.height != h) continue;
    const int left = gap + static_cast<int>(t % columns) * (w + gap);
    const int top = gap + static_cast<int>(t / columns) * (h + gap);
    for (int y = 0; y < h; ++y)
      std::memcpy(&sheet.rgba[(static_cast<size_t>(top + y) * sheet.width + left) * 4],
                  &tile.rgba[static_cast<size_t>(y) * w * 4], static_cast<size_t>(w) * 4);
  }
  return sheet;
}

}  // namespace vantoris
