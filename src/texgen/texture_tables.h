// The two tables the texture generator needs, built once at start-up before any page exists:
// the 256 x 256 distance table and the eight font face names.
#pragma once

namespace vantoris {

constexpr int kFontCount = 8;

void BuildTextureTables();
// D[y][x] = sqrt((127 - x)^2 + (127 - y)^2) / 128. Indices are taken modulo 256.
float DistanceTable(int y, int x);
// The whole table, 256 rows of 256 floats.
const float* DistanceTableRows();
// Index 0..7; null for any other index.
const char* FontName(int index);

}  // namespace vantoris
