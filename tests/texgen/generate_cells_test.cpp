#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "support/reference_generate_cells.h"
#include "page_helpers.h"
#include "texgen/generate_cells.h"

namespace vantoris {
namespace {

using test::NewPage;
using test::Op;
using test::Pixel;

TextureOp CellsOp(int layer, int channel, int count, int scale, uint32_t seed) {
  return Op({3, uint8_t(layer), uint8_t(channel), uint8_t(count), uint8_t(scale), uint8_t(seed >> 24),
             uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed)});
}

// Seed 0 gives the single point (38, 39), whose cone has its tip at pixel (89, 88); with k = 100
// the value grows by 500 / 128 per pixel of distance and reaches 255 beyond about 65.3 pixels.
TEST(GenerateCellsTest, SinglePointConeAroundItsTip) {
  auto page = NewPage();
  RunTextureOp(*page, CellsOp(1, 2, 1, 100, 0));
  auto at = [&](int x, int y) { return Pixel(*page, 1, y & 255, x & 255, 2); };
  EXPECT_EQ(at(89, 88), 0);
  EXPECT_EQ(at(99, 88), 39);
  EXPECT_EQ(at(89, 108), 78);
  EXPECT_EQ(at(89 + 128, 88 + 128), 255);
  // The cone is measured around the wrap: 66 pixels away in any direction is flat, 65 is not.
  for (auto [dx, dy] : {std::pair{66, 0}, {-66, 0}, {0, 66}, {0, -66}, {47, 47}}) {
    EXPECT_EQ(at(89 + dx, 88 + dy), 255) << dx << "," << dy;
  }
  for (auto [dx, dy] : {std::pair{65, 0}, {-65, 0}, {0, 65}, {0, -65}, {46, 46}}) {
    EXPECT_LT(at(89 + dx, 88 + dy), 255) << dx << "," << dy;
  }
}

TEST(GenerateCellsTest, WritesOnlyItsChannel) {
  auto page = NewPage();
  test::FillPattern(*page);
  auto before = std::make_unique<TexturePage>(*page);
  RunTextureOp(*page, CellsOp(2, 1, 5, 40, 1234));
  for (int i = 0; i < kPageLayers * kLayerBytes; ++i) {
    bool written = i / kLayerBytes == 2 && i % 4 == 1;
    if (!written) {
      ASSERT_EQ(page->layers[i], before->layers[i]) << "byte " << i;
    }
  }
}

struct FlatCase {
  int count, scale, expected;
  friend std::ostream& operator<<(std::ostream& out, const FlatCase& c) {
    return out << "N=" << c.count << " k=" << c.scale;
  }
};

class GenerateCellsFlatTest : public ::testing::TestWithParam<FlatCase> {};

// No point leaves the channel at 255; a zero scale puts every pixel at distance 0.
TEST_P(GenerateCellsFlatTest, FillsTheChannel) {
  auto page = NewPage();
  RunTextureOp(*page, CellsOp(0, 3, GetParam().count, GetParam().scale, 99));
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) ASSERT_EQ(Pixel(*page, 0, y, x, 3), GetParam().expected) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerateCellsFlatTest,
                         ::testing::Values(FlatCase{0, 100, 255}, FlatCase{0, 0, 255}, FlatCase{1, 0, 0},
                                           FlatCase{255, 0, 0}));

TEST(GenerateCellsTest, SameSeedSameImageWhateverRanBefore) {
  auto first = NewPage();
  auto second = NewPage();
  RunTextureOp(*first, CellsOp(0, 0, 30, 20, 0xCAFEF00D));
  auto between = NewPage();
  RunTextureOp(*between, CellsOp(0, 0, 13, 20, 77));
  RunTextureOp(*second, CellsOp(0, 0, 30, 20, 0xCAFEF00D));
  EXPECT_EQ(std::memcmp(first->layers, second->layers, kLayerBytes), 0);
  // The seed takes byte 5 as its most significant byte: reversing the bytes changes the image.
  RunTextureOp(*second, CellsOp(0, 0, 30, 20, 0x0DF0FECA));
  EXPECT_NE(std::memcmp(first->layers, second->layers, kLayerBytes), 0);
}

struct CellsCase {
  int count, scale;
  uint32_t seed;
  friend std::ostream& operator<<(std::ostream& out, const CellsCase& c) {
    return out << "N=" << c.count << " k=" << c.scale << " seed=" << c.seed;
  }
};

class GenerateCellsMatchesDefinitionTest : public ::testing::TestWithParam<CellsCase> {};

// The fast version must be bit-identical to the plain loop over every pixel and point. Scales up
// to 36 give cones that cover the whole wrapped layer (5 * 36 * sqrt(2) < 255); 37 just fails to.
TEST_P(GenerateCellsMatchesDefinitionTest, BitIdentical) {
  const CellsCase& c = GetParam();
  std::vector<uint8_t> fast(kLayerBytes, 17), reference(kLayerBytes, 17);
  GenerateCells(fast.data(), 1, c.count, c.scale, c.seed);
  ReferenceGenerateCells(reference.data(), 1, c.count, c.scale, c.seed);
  for (int i = 0; i < kLayerBytes; ++i)
    ASSERT_EQ(fast[i], reference[i]) << "pixel " << i / 4 << " channel " << i % 4;
}

INSTANTIATE_TEST_SUITE_P(Cases, GenerateCellsMatchesDefinitionTest,
                         ::testing::Values(CellsCase{1, 100, 0}, CellsCase{255, 1, 0x12345678},
                                           CellsCase{255, 36, 7}, CellsCase{64, 37, 0xFFFFFFFF},
                                           CellsCase{40, 3, 0x01000000}, CellsCase{17, 60, 424242},
                                           CellsCase{3, 255, 0xDEADBEEF}, CellsCase{200, 13, 5},
                                           CellsCase{2, 51, 0x80000000}));

}  // namespace
}  // namespace vantoris
