#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "page_helpers.h"
#include "platform/text_rasterizer.h"

namespace vantoris {
namespace {

using test::NewPage;
using test::Op;
using test::Pixel;

// Font indices of the face list.
constexpr uint8_t kArial = 0, kSymbol = 4, kTahoma = 5;

TextureOp TextOp(int layer, uint8_t font, int height, int x, int y, bool italic, bool bold, int slot) {
  return Op({7, uint8_t(layer), font, uint8_t(height), uint8_t(x), uint8_t(y), uint8_t(italic),
             uint8_t(bold), uint8_t(slot)});
}

struct InkBox {
  int minRow = 256, maxRow = -1, minColumn = 256, maxColumn = -1;
  long total = 0;
  bool empty() const { return maxRow < 0; }
};

InkBox LayerInk(TexturePage& page, int layer, int channel) {
  InkBox box;
  for (int row = 0; row < 256; ++row) {
    for (int column = 0; column < 256; ++column) {
      int v = Pixel(page, layer, row, column, channel);
      if (!v) continue;
      box.total += v;
      box.minRow = std::min(box.minRow, row), box.maxRow = std::max(box.maxRow, row);
      box.minColumn = std::min(box.minColumn, column), box.maxColumn = std::max(box.maxColumn, column);
    }
  }
  return box;
}

// Ink of a rasterised image, rows and columns of the image itself.
InkBox ImageInk(const std::vector<uint8_t>& image) {
  InkBox box;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      int v = image[y * 256 + x];
      if (!v) continue;
      box.total += v;
      box.minRow = std::min(box.minRow, y), box.maxRow = std::max(box.maxRow, y);
      box.minColumn = std::min(box.minColumn, x), box.maxColumn = std::max(box.maxColumn, x);
    }
  }
  return box;
}

std::vector<uint8_t> Rasterize(const char* face, int height, int weight, bool italic, const char* text,
                               int x = 10, int y = 10) {
  std::vector<uint8_t> image(256 * 256, 0xEE);
  RasterizeText(TextFont{face, height, weight, italic}, x, y, text, std::strlen(text), image.data());
  return image;
}

TEST(DrawTextTest, EmptySlotChangesNothing) {
  auto page = NewPage();
  test::FillPattern(*page);
  auto before = std::make_unique<TexturePage>(*page);
  RunTextureOp(*page, TextOp(1, kArial, 30, 10, 10, false, false, 7));
  EXPECT_EQ(std::memcmp(page->layers, before->layers, sizeof(page->layers)), 0);
}

// A wide, short line drawn at (x, y) = (20, 150) lands transposed: its width runs down the layer's
// rows from 20, its height along the columns from 150. Channels 0..2 are equal, channel 3 is kept.
TEST(DrawTextTest, AddsTheImageTransposed) {
  auto page = NewPage();
  for (int p = 0; p < 256 * 256; ++p) page->layers[2 * kLayerBytes + p * 4 + 3] = 9;
  test::SetText(*page, 3, "HHHHHHHH");
  RunTextureOp(*page, TextOp(2, kArial, 24, 20, 150, false, false, 3));
  InkBox ink = LayerInk(*page, 2, 0);
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.minRow, 20);
  EXPECT_LE(ink.minRow, 24);
  EXPECT_GT(ink.maxRow - ink.minRow, 100);  // eight capitals are over 100 pixels wide
  EXPECT_GE(ink.minColumn, 150);
  EXPECT_LT(ink.maxColumn, 150 + 24);
  for (int p = 0; p < 256 * 256; ++p) {
    const uint8_t* pixel = &page->layers[2 * kLayerBytes + p * 4];
    ASSERT_EQ(pixel[1], pixel[0]);
    ASSERT_EQ(pixel[2], pixel[0]);
    ASSERT_EQ(pixel[3], 9);
  }
  // The same line straight from the rasteriser, read transposed, is exactly what was added.
  std::vector<uint8_t> image = Rasterize("Arial", 24, 400, false, "HHHHHHHH", 20, 150);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(Pixel(*page, 2, x, y, 0), image[y * 256 + x]) << x << "," << y;
}

TEST(DrawTextTest, TwiceAtTheSamePlaceSaturates) {
  auto page = NewPage();
  test::SetText(*page, 0, "Wave 0o");
  TextureOp op = TextOp(0, kArial, 40, 30, 60, false, false, 0);
  RunTextureOp(*page, op);
  std::vector<uint8_t> once(page->layers, page->layers + kLayerBytes);
  RunTextureOp(*page, op);
  int edges = 0, white = 0;
  for (int i = 0; i < kLayerBytes; ++i) {
    if (i % 4 == 3) continue;
    int expected = std::min(255, 2 * once[i]);
    ASSERT_EQ(page->layers[i], expected) << "byte " << i;
    edges += once[i] > 0 && once[i] < 255;
    white += once[i] == 255;
  }
  EXPECT_GT(edges, 0);  // anti-aliased
  EXPECT_GT(white, 0);
}

// The operation's bytes pick the face by index, bold by any non-zero byte 7 and italic by byte 6.
TEST(DrawTextTest, ParametersSelectFaceWeightAndSlant) {
  auto layerFor = [](const char* text, uint8_t font, bool italic, uint8_t bold) {
    auto page = NewPage();
    test::SetText(*page, 0, text);
    RunTextureOp(*page, Op({7, 0, font, 30, 10, 10, uint8_t(italic), bold, 0}));
    return std::vector<uint8_t>(page->layers, page->layers + kLayerBytes);
  };
  // Font 4 ("Symbol") and font 5 ("Tahoma") share a face here: digits match, letters do not.
  EXPECT_EQ(layerFor("123", kSymbol, false, 0), layerFor("123", kTahoma, false, 0));
  EXPECT_NE(layerFor("abg", kSymbol, false, 0), layerFor("abg", kTahoma, false, 0));
  std::vector<uint8_t> regular = layerFor("Bold", kArial, false, 0);
  std::vector<uint8_t> bold = layerFor("Bold", kArial, false, 1);
  EXPECT_EQ(layerFor("Bold", kArial, false, 200), bold);
  auto ink = [](const std::vector<uint8_t>& layer) {
    long total = 0;
    for (size_t i = 0; i < layer.size(); i += 4) total += layer[i];
    return total;
  };
  EXPECT_GT(ink(bold), ink(regular) * 11 / 10);
  EXPECT_NE(layerFor("Bold", kArial, true, 0), regular);
}

// A capital's ink lies within its 40-pixel cell (top at y, bottom at y + 40) and fills most of it
// between the cap line and the baseline.
TEST(DrawTextTest, CapitalFitsTheCharacterCell) {
  for (const char* face : {"Arial", "Times New Roman", "Courier New", "Verdana", "Impact", "Fixedsys"}) {
    std::vector<uint8_t> image = Rasterize(face, 40, 400, false, "H", 50, 60);
    InkBox ink = ImageInk(image);
    ASSERT_FALSE(ink.empty()) << face;
    EXPECT_GE(ink.minRow, 60) << face;
    EXPECT_LT(ink.maxRow, 100) << face;
    EXPECT_GE(ink.maxRow - ink.minRow + 1, 20) << face;
    EXPECT_GE(ink.minColumn, 50) << face;
  }
  // Arial's capitals stand 0.64 of the cell tall on a baseline 0.81 of the way down.
  InkBox arial = ImageInk(Rasterize("Arial", 40, 400, false, "H", 50, 60));
  EXPECT_NEAR(arial.maxRow - arial.minRow + 1, 26, 2);
  EXPECT_NEAR(arial.maxRow + 1, 60 + 32, 2);
}

TEST(TextRasterizerTest, WeightAndSlant) {
  // Liberation Sans has every style; the heavy stand-ins have no heavier face, so bold is made.
  for (const char* face : {"Arial", "Fixedsys", "Impact", "Symbol"}) {
    long regular = ImageInk(Rasterize(face, 30, 400, false, "Hello")).total;
    long bold = ImageInk(Rasterize(face, 30, 700, false, "Hello")).total;
    EXPECT_GT(bold, regular * 11 / 10) << face;
    // An upright I has its ink at the same columns top and bottom; a slanted one leans right.
    std::vector<uint8_t> upright = Rasterize(face, 60, 400, false, "I", 40, 40);
    std::vector<uint8_t> slanted = Rasterize(face, 60, 400, true, "I", 40, 40);
    InkBox box = ImageInk(slanted);
    auto meanColumn = [](const std::vector<uint8_t>& image, int row) {
      long sum = 0, weight = 0;
      for (int x = 0; x < 256; ++x) sum += long{image[row * 256 + x]} * x, weight += image[row * 256 + x];
      return weight ? double(sum) / weight : -1.0;
    };
    int top = box.minRow + 2, bottom = box.maxRow - 2;
    EXPECT_GT(meanColumn(slanted, top) - meanColumn(slanted, bottom), 4.0) << face;
    InkBox uprightBox = ImageInk(upright);
    EXPECT_NEAR(meanColumn(upright, uprightBox.minRow + 2), meanColumn(upright, uprightBox.maxRow - 2), 1.0)
        << face;
  }
}

// "Symbol" and "Tahoma" share a face here, so digits look the same while Latin letters become Greek.
TEST(TextRasterizerTest, SymbolLettersAreGreek) {
  EXPECT_EQ(Rasterize("Symbol", 30, 400, false, "123"), Rasterize("Tahoma", 30, 400, false, "123"));
  EXPECT_NE(Rasterize("Symbol", 30, 400, false, "abg"), Rasterize("Tahoma", 30, 400, false, "abg"));
  // Alpha and A look alike as capitals; the lower-case p is pi, not p.
  EXPECT_NE(Rasterize("Symbol", 30, 400, false, "p"), Rasterize("Tahoma", 30, 400, false, "p"));
  EXPECT_FALSE(ImageInk(Rasterize("Symbol", 30, 400, false, "abgdpqw")).empty());
}

// The pen starts a line at its baseline, the cell's top plus the cell height times the face's
// share above the baseline, rounded to the nearest pixel. "Arial" is Liberation Sans, whose
// Windows metrics are 1854 above and 434 below: at 11 pixels the baseline lies 11 * 1854 / 2288
// = 8.91 pixels down, so 9, not 8. A capital H stands on it: its lowest inked row is the one above.
TEST(TextRasterizerTest, TheBaselineIsTheCellsAscentRoundedToAPixel) {
  const struct {
    int height, baseline;
  } cases[] = {{11, 9}, {13, 11}, {16, 13}, {20, 16}, {27, 22}, {35, 28}, {52, 42}};
  constexpr int kTop = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const std::vector<uint8_t> image = Rasterize("Arial", c.height, 400, false, "H", 10, kTop);
    int lowest = -1;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        if (image[y * 256 + x] >= 128) lowest = y;
    EXPECT_EQ(lowest, kTop + c.baseline - 1);
  }
}

TEST(TextRasterizerTest, UnknownFaceFallsBackAndEdgesClip) {
  EXPECT_FALSE(ImageInk(Rasterize("No Such Face Anywhere", 30, 400, false, "Hello")).empty());
  // Text running off every edge draws what fits and nothing else.
  std::vector<uint8_t> corner = Rasterize("Arial", 200, 700, true, "WWWW", 200, 200);
  InkBox ink = ImageInk(corner);
  EXPECT_FALSE(ink.empty());
  EXPECT_GE(ink.minRow, 200);
  EXPECT_GE(ink.minColumn, 200);
  // Nothing at all is drawn for an empty line, and the image is cleared to black first.
  EXPECT_EQ(ImageInk(Rasterize("Arial", 30, 400, false, "")).total, 0);
}

}  // namespace
}  // namespace vantoris
