// The two tables the texture generator needs, built once at start-up before any page exists:
// the 256 x 256 distance table and the eight font face names.
#pragma once

namespace vantoris {

constexpr int kFontCount = 8;

void BuildTextureTables();
// D[y][x] = sqrt((127 - x)^2 + (127 - y)^2) / 128.
float DistanceTable(int y, int x);
const char* FontName(int index);  // index 0..7

}  // namespace vantoris
