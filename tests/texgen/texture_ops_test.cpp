#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

#include "page_helpers.h"
#include "texgen/generate_cells.h"
#include "texgen/texture_tables.h"

namespace vantoris {
namespace {

using test::NewPage;
using test::Op;
using test::Pixel;

TEST(TextureTablesTest, DistanceTableAndFontNames) {
  BuildTextureTables();
  EXPECT_EQ(DistanceTable(127, 127), 0.0f);
  EXPECT_EQ(DistanceTable(127, 137), 10.0f / 128);
  EXPECT_EQ(DistanceTable(255, 255), static_cast<float>(std::sqrt(2.0 * 128 * 128) / 128));
  EXPECT_EQ(DistanceTable(0, 3), DistanceTable(3, 0));
  EXPECT_STREQ(FontName(0), "Arial");
  EXPECT_STREQ(FontName(4), "Symbol");
  EXPECT_STREQ(FontName(7), "Verdana");
  EXPECT_EQ(FontName(8), nullptr);
  EXPECT_EQ(FontName(-1), nullptr);
}

TEST(TexturePageTest, InitClearsLayersSlotsAndLink) {
  auto page = std::make_unique<TexturePage>();
  std::memset(page.get(), 0xCD, sizeof(TexturePage));
  InitTexturePage(*page);
  for (uint8_t b : page->layers) ASSERT_EQ(b, 0);
  for (auto& slot : page->textSlots)
    for (char c : slot) ASSERT_EQ(c, 0);
  EXPECT_EQ(page->next, nullptr);
}

TEST(ClearLayerTest, ClearsAllChannelsOfOneLayerOnly) {
  auto page = NewPage();
  test::FillPattern(*page);
  auto before = std::make_unique<TexturePage>(*page);
  RunTextureOp(*page, Op({6, 2, 9, 9, 9, 9, 9, 9, 9}));
  for (int i = 0; i < kPageLayers * kLayerBytes; ++i) {
    if (i / kLayerBytes == 2) ASSERT_EQ(page->layers[i], 0) << i;
    else ASSERT_EQ(page->layers[i], before->layers[i]) << i;
  }
}

// The cellular pattern operation takes its seed from bytes 5 to 8, most significant first.
TEST(GenerateCellsOpTest, SeedIsBigEndianInBytesFiveToEight) {
  BuildTextureTables();
  auto page = NewPage();
  RunTextureOp(*page, Op({3, 1, 2, 6, 0x40, 0x12, 0x34, 0x56, 0x78}));
  std::vector<uint8_t> expected(kLayerBytes, 0), swapped(kLayerBytes, 0);
  GenerateCells(expected.data(), 2, 6, 0x40, 0x12345678u);
  GenerateCells(swapped.data(), 2, 6, 0x40, 0x78563412u);
  const uint8_t* layer = page->layers + kLayerBytes;
  EXPECT_EQ(std::memcmp(layer, expected.data(), kLayerBytes), 0);
  EXPECT_NE(std::memcmp(layer, swapped.data(), kLayerBytes), 0) << "the seed must change the pattern";
}

struct RampCase {
  int start, end, a, expected;
  friend std::ostream& operator<<(std::ostream& out, const RampCase& c) {
    return out << c.start << " -> " << c.end << " at " << c.a;
  }
};

class ColorizeRampTest : public ::testing::TestWithParam<RampCase> {};

// Each ramp runs through all three colour channels; channel 3 holds the source value and is kept.
// (0, 17, 45) tells ((end - start) * a) * f from (end - start) * (a * f); (200, 10, 100) tells a
// truncation toward zero in double precision from an integer division.
TEST_P(ColorizeRampTest, MapsTheSourceThroughTheRamp) {
  const RampCase& c = GetParam();
  auto page = NewPage();
  Pixel(*page, 1, 10, 20, 3) = static_cast<uint8_t>(c.a);
  uint8_t s = static_cast<uint8_t>(c.start), e = static_cast<uint8_t>(c.end);
  RunTextureOp(*page, Op({37, 1, 3, s, e, s, e, s, e}));
  for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(Pixel(*page, 1, 10, 20, channel), c.expected);
  EXPECT_EQ(Pixel(*page, 1, 10, 20, 3), c.a);
  // Every other pixel has a = 0 and takes the start colour.
  EXPECT_EQ(Pixel(*page, 1, 0, 0, 0), c.start);
  EXPECT_EQ(Pixel(*page, 1, 255, 255, 2), c.start);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColorizeRampTest,
                         ::testing::Values(RampCase{0, 255, 255, 255}, RampCase{255, 0, 255, 0},
                                           RampCase{77, 77, 200, 77}, RampCase{0, 255, 128, 128},
                                           RampCase{10, 200, 100, 84}, RampCase{200, 10, 100, 125},
                                           RampCase{0, 17, 45, 3}, RampCase{0, 51, 155, 31}));

TEST(ColorizeLayerTest, ReadsTheSourceChannelBeforeOverwritingIt) {
  auto page = NewPage();
  Pixel(*page, 0, 5, 6, 0) = 100;
  // Channel 0 ramps to black, channel 1 from 0 to 255 and channel 2 from 255 down to 0: both of the
  // later ones must still see the old value 100 of channel 0.
  RunTextureOp(*page, Op({37, 0, 0, 0, 0, 0, 255, 255, 0}));
  EXPECT_EQ(Pixel(*page, 0, 5, 6, 0), 0);
  EXPECT_EQ(Pixel(*page, 0, 5, 6, 1), 100);
  EXPECT_EQ(Pixel(*page, 0, 5, 6, 2), 155);
}

// Operations that must leave the page exactly as it was: codes with no operation, and parameters
// beyond the page's layers, channels, fonts or text slots.
class NoChangeTest : public ::testing::TestWithParam<TextureOp> {};

TEST_P(NoChangeTest, LeavesThePageUnchanged) {
  // Guard bytes after the page show any write past its end.
  struct Guarded {
    TexturePage page;
    uint8_t guard[4096];
  };
  auto guarded = std::make_unique<Guarded>();
  InitTexturePage(guarded->page);
  test::FillPattern(guarded->page);
  for (int slot = 0; slot < kTextSlots; ++slot) test::SetText(guarded->page, slot, "Hello");
  std::memset(guarded->guard, 0x5A, sizeof(guarded->guard));
  auto before = std::make_unique<Guarded>(*guarded);
  RunTextureOp(guarded->page, GetParam());
  EXPECT_EQ(std::memcmp(guarded.get(), before.get(), sizeof(Guarded)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    UnknownCodes, NoChangeTest,
    ::testing::Values(Op({0, 0, 0, 5, 5, 1, 2, 3, 4}), Op({1, 0, 0, 5, 5}), Op({2, 1}), Op({4, 0, 0, 5, 5}),
                      Op({5, 0}), Op({8, 0, 0, 20, 10, 10, 0, 0, 0}), Op({36, 0, 0, 0, 255}),
                      Op({38, 0, 0, 0, 255}), Op({255, 0, 0, 0, 0, 0, 0, 0, 0})));

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, NoChangeTest,
    ::testing::Values(Op({3, 4, 0, 5, 5, 0, 0, 0, 1}),          // cells: layer 4
                      Op({3, 255, 0, 5, 5, 0, 0, 0, 1}),        // cells: layer 255
                      Op({3, 0, 4, 5, 5, 0, 0, 0, 1}),          // cells: channel 4
                      Op({3, 0, 200, 5, 5, 0, 0, 0, 1}),        // cells: channel 200
                      Op({6, 4}), Op({6, 255}),                 // clear: layer 4, 255
                      Op({7, 4, 0, 20, 10, 10, 0, 0, 0}),       // text: layer 4
                      Op({7, 0, 8, 20, 10, 10, 0, 0, 0}),       // text: font 8
                      Op({7, 0, 255, 20, 10, 10, 0, 0, 0}),     // text: font 255
                      Op({7, 0, 0, 20, 10, 10, 0, 0, 100}),     // text: slot 100
                      Op({7, 0, 0, 20, 10, 10, 0, 0, 255}),     // text: slot 255
                      Op({37, 4, 0, 0, 255, 0, 255, 0, 255}),   // colour ramp: layer 4
                      Op({37, 0, 4, 0, 255, 0, 255, 0, 255}),   // colour ramp: source channel 4
                      Op({37, 0, 255, 0, 255, 0, 255, 0, 255})  // colour ramp: source channel 255
                      ));

}  // namespace
}  // namespace vantoris
