#include "texgen/texture_ops.h"

#include <cstring>
#include <memory>

#include "platform/text_rasterizer.h"
#include "texgen/generate_cells.h"
#include "texgen/texture_tables.h"

namespace vantoris {

namespace {

enum OpCode : uint8_t {
  kGenerateCells = 3,
  kClearLayer = 6,
  kDrawText = 7,
  kColorizeLayer = 37,
};

// The layer's bytes, or null for a layer index the page does not have.
uint8_t* Layer(TexturePage& page, int layer) {
  if (layer < 0 || layer >= kPageLayers) return nullptr;
  return page.layers + static_cast<size_t>(layer) * kLayerBytes;
}

void ClearLayer(TexturePage& page, const TextureOp& op) {
  uint8_t* layer = Layer(page, op.bytes[1]);
  if (layer) std::memset(layer, 0, kLayerBytes);
}

void RunGenerateCells(TexturePage& page, const TextureOp& op) {
  uint8_t* layer = Layer(page, op.bytes[1]);
  if (!layer) return;
  uint32_t seed = (uint32_t{op.bytes[5]} << 24) | (uint32_t{op.bytes[6]} << 16) |
                  (uint32_t{op.bytes[7]} << 8) | op.bytes[8];
  GenerateCells(layer, op.bytes[2], op.bytes[3], op.bytes[4], seed);
}

// Draws the text of a slot and adds the white-on-black image into the layer transposed: image
// column x, row y lands on layer row x, column y, so the text reads normally once the texture's
// rows are mapped across the screen. Blue, green and red of the image go to channels 0, 1 and 2,
// saturating; channel 3 is left alone.
void DrawText(TexturePage& page, const TextureOp& op) {
  uint8_t* layer = Layer(page, op.bytes[1]);
  const char* face = FontName(op.bytes[2]);
  int slot = op.bytes[8];
  if (!layer || !face || slot >= kTextSlots) return;
  const char* text = page.textSlots[slot];
  size_t length = strnlen(text, kTextSlotBytes);
  if (length == 0) return;  // a black image adds nothing

  TextFont font{face, op.bytes[3], op.bytes[7] ? 700 : 400, op.bytes[6] != 0};
  std::unique_ptr<uint8_t[]> image(new uint8_t[kTextImageSize * kTextImageSize]);  // RasterizeText clears it
  RasterizeText(font, op.bytes[4], op.bytes[5], text, length, image.get());

  for (int y = 0; y < kPageSize; ++y) {
    for (int x = 0; x < kPageSize; ++x) {
      int value = image[y * kTextImageSize + x];
      if (value == 0) continue;
      uint8_t* pixel = layer + x * kPageSize * 4 + y * 4;
      for (int c = 0; c < 3; ++c) {
        int sum = pixel[c] + value;
        pixel[c] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
      }
    }
  }
}

// Maps one channel through the ramp (r0, g0, b0) -> (r1, g1, b1) into channels 0..2.
void ColorizeLayer(TexturePage& page, const TextureOp& op) {
  uint8_t* layer = Layer(page, op.bytes[1]);
  int source = op.bytes[2];
  if (!layer || source > 3) return;
  const double f = 0.00392156862745098;
  const int start[3] = {op.bytes[3], op.bytes[5], op.bytes[7]};
  const int end[3] = {op.bytes[4], op.bytes[6], op.bytes[8]};
  for (int p = 0; p < kPageSize * kPageSize; ++p) {
    uint8_t* pixel = layer + p * 4;
    double a = pixel[source];  // read once: the source may be one of the channels written below
    for (int c = 0; c < 3; ++c) {
      double value = start[c] + (static_cast<double>(end[c] - start[c]) * a) * f;
      pixel[c] = static_cast<uint8_t>(static_cast<int>(value));
    }
  }
}

}  // namespace

void InitTexturePage(TexturePage& page) {
  std::memset(page.layers, 0, sizeof(page.layers));
  std::memset(page.textSlots, 0, sizeof(page.textSlots));
  page.next = nullptr;
}

void RunTextureOp(TexturePage& page, const TextureOp& op) {
  switch (op.opCode()) {
    case kGenerateCells: RunGenerateCells(page, op); break;
    case kClearLayer: ClearLayer(page, op); break;
    case kDrawText: DrawText(page, op); break;
    case kColorizeLayer: ColorizeLayer(page, op); break;
    default: break;  // codes with no operation change nothing
  }
}

}  // namespace vantoris
