#include "texgen/texture_tables.h"

#include <cmath>

namespace vantoris {

namespace {

struct TextureTables {
  float distance[256][256];
  TextureTables() {
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        // The squares and their sum are formed as floats (exact for these integers); the root is
        // taken in double precision and the quotient stored as a float.
        float dx = static_cast<float>(127 - x);
        float dy = static_cast<float>(127 - y);
        float sum = dx * dx + dy * dy;
        distance[y][x] = static_cast<float>(std::sqrt(static_cast<double>(sum)) * 0.0078125);
      }
    }
  }
};

// Built on first use, so an operation can never see an empty table.
const TextureTables& Tables() {
  static const TextureTables tables;
  return tables;
}

constexpr const char* kFontNames[kFontCount] = {
    "Arial", "Courier New", "Fixedsys", "Impact", "Symbol", "Tahoma", "Times New Roman", "Verdana",
};

}  // namespace

void BuildTextureTables() { Tables(); }

float DistanceTable(int y, int x) { return Tables().distance[y & 255][x & 255]; }

const float* DistanceTableRows() { return &Tables().distance[0][0]; }

const char* FontName(int index) {
  if (index < 0 || index >= kFontCount) return nullptr;
  return kFontNames[index];
}

}  // namespace vantoris
