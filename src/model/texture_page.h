// A texture page: the workspace of four 256 x 256 RGBA layers that the generator operations paint
// at start-up, plus the 100 text slots the text operation reads. Layer L, row y, column x,
// channel c is byte L * 262144 + y * 1024 + x * 4 + c.
#pragma once

#include <cstdint>

namespace vantoris {

constexpr int kPageSize = 256;
constexpr int kPageLayers = 4;
constexpr int kLayerBytes = kPageSize * kPageSize * 4;
constexpr int kTextSlots = 100;
constexpr int kTextSlotBytes = 256;

struct TexturePage {
  int id;
  uint8_t layers[kPageLayers * kLayerBytes];
  char textSlots[kTextSlots][kTextSlotBytes];
  TexturePage* next;
};

// One generator operation as stored: byte 0 the operation code, bytes 1..8 its parameters.
struct TextureOp {
  uint8_t bytes[9];
  uint8_t opCode() const { return bytes[0]; }
};

}  // namespace vantoris
