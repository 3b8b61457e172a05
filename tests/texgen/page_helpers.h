// Small helpers shared by the texture generator tests: a heap page, pixel access and operations.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "texgen/texture_ops.h"
#include "model/texture_page.h"

namespace vantoris::test {

inline std::unique_ptr<TexturePage> NewPage() {
  auto page = std::make_unique<TexturePage>();
  InitTexturePage(*page);
  return page;
}

inline uint8_t& Pixel(TexturePage& page, int layer, int row, int column, int channel) {
  return page.layers[layer * kLayerBytes + row * 1024 + column * 4 + channel];
}

inline TextureOp Op(std::initializer_list<uint8_t> bytes) {
  TextureOp op{};
  int i = 0;
  for (uint8_t b : bytes) op.bytes[i++] = b;
  return op;
}

// Fills every layer with a position-dependent pattern so that any write shows.
inline void FillPattern(TexturePage& page) {
  for (int i = 0; i < kPageLayers * kLayerBytes; ++i) page.layers[i] = static_cast<uint8_t>(i * 7 + (i >> 10));
}

inline void SetText(TexturePage& page, int slot, const char* text) {
  std::strncpy(page.textSlots[slot], text, kTextSlotBytes - 1);
}

}  // namespace vantoris::test
