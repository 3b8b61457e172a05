// A contact sheet: pictures of one size shrunk and tiled in rows, for seeing a whole show at a
// glance.
#pragma once

#include <vector>

#include "platform/png_file.h"

namespace vantoris {

// Each `factor` x `factor` square of pixels averaged into one; edges that do not fill a square
// are dropped.
PngImage ShrinkImage(const PngImage& image, int factor);

// The pictures (all of the first one's size) left to right and top to bottom, `columns` to a row,
// with `gap` black pixels between and around them; tiles left over in the last row stay black.
PngImage TileImages(const std::vector<PngImage>& tiles, int columns, int gap);

}  // namespace vantoris
