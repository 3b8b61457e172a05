/*
 * Checks, on small images built in memory, that shrinking averages whole squares of pixels and
 * that tiling sets pictures out row by row on black.
 */
#include "video/contact_sheet.h"

#include <gtest/gtest.h>

namespace vantoris {
namespace {

PngImage Filled(int width, int height, uint8_t value) {
  PngImage image;
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<size_t>(width) * height * 4, value);
  return image;
}

// Rows follow one another without padding, four bytes a pixel: in a 7-wide image (4, 1) is byte (7
// + 4) * 4 = 44. Nothing checks the bounds, so the tests assert the size first.
uint8_t Red(const PngImage& image, int x, int y) { return image.rgba[(static_cast<size_t>(y) * image.width + x) * 4]; }

TEST(ContactSheetTest, ShrinkAveragesEachSquareAndDropsRaggedEdges) {
  PngImage image = Filled(5, 3, 0);  // the last column and row do not fill a 2 x 2 square
  const uint8_t reds[3][5] = {{0, 10, 100, 101, 255}, {20, 30, 0, 1, 255}, {255, 255, 255, 255, 255}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) image.rgba[(static_cast<size_t>(y) * 5 + x) * 4] = reds[y][x];
  const PngImage small = ShrinkImage(image, 2);
  ASSERT_EQ(small.width, 2);
  ASSERT_EQ(small.height, 1);
  EXPECT_EQ(Red(small, 0, 0), 15);  // (0 + 10 + 20 + 30) / 4
  EXPECT_EQ(Red(small, 1, 0), 51);  // 202 / 4 = 50.5, rounded
}

TEST(ContactSheetTest, TilesRunInRowsWithGapsAndBlackLeftovers) {
  std::vector<PngImage> tiles;
  // Fills of 40 to 200 differ from each other and from black, so one pixel tells which tile lies
  // there.
  for (uint8_t i = 1; i <= 5; ++i) tiles.push_back(Filled(2, 1, static_cast<uint8_t>(i * 40)));
  const PngImage sheet = TileImages(tiles, 2, 1);
  ASSERT_EQ(sheet.width, 2 * 2 + 3);
  // Five tiles in two columns need three rows, with a gap line around each.
  ASSERT_EQ(sheet.height, 3 * 1 + 4);
  EXPECT_EQ(Red(sheet, 0, 0), 0);  // the border
  EXPECT_EQ(Red(sheet, 1, 1), 40);
  EXPECT_EQ(Red(sheet, 2, 1), 40);
  EXPECT_EQ(Red(sheet, 3, 1), 0);  // the gap between columns
  EXPECT_EQ(Red(sheet, 4, 1), 80);
  // The third tile opens the second row, at y = 1 + (1 + 1) = 3.
  EXPECT_EQ(Red(sheet, 1, 3), 120);
  EXPECT_EQ(Red(sheet, 1, 5), 200);
  EXPECT_EQ(Red(sheet, 4, 5), 0);  // the sixth tile does not exist
  EXPECT_EQ(sheet.rgba[3], 255);   // opaque throughout
}

}  // namespace
}  // namespace vantoris
