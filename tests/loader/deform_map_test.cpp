/*
 * Checks how a deform map is sampled: u picks the row, v the column, and the channel number picks
 * a colour byte or the mean of three. Most expectations come from a map whose texels encode their
 * own position, so a returned fraction shows which texel was read.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "loader/data_reader.h"
#include "loader/deform_map.h"

namespace vantoris {
namespace {

// Red holds the row, green the column, blue the row again, so a sample tells where it was taken.
std::vector<uint8_t> IndexMap() {
  std::vector<uint8_t> map(kDeformMapBytes);
  for (int row = 0; row < 256; ++row)
    for (int column = 0; column < 256; ++column) {
      uint8_t* p = &map[(row * 256 + column) * 4];
      p[0] = static_cast<uint8_t>(row);
      p[1] = static_cast<uint8_t>(column);
      p[2] = static_cast<uint8_t>(row);
      p[3] = 77;
    }
  return map;
}

TEST(DeformMapTest, RowsAndColumnsWithAndWithoutWrap) {
  const std::vector<uint8_t> map = IndexMap();
  // The rows match u * 255 cut toward zero, then wrapped modulo 256 unless noWrap is set. For -0.5
  // that is -127.5, then -127, then 129; rounding down instead would give 128. It is also why
  // -0.001 still lands on row 0 without wrap.
  const struct {
    float u;
    bool noWrap;
    int row;  // -1: outside, 0 returned
  } cases[] = {
      {1.0f, true, 255},  {1.004f, true, -1}, {-0.001f, true, 0}, {-0.5f, true, -1},  {0.5f, true, 127},
      {1.0f, false, 255}, {1.004f, false, 0}, {-0.5f, false, 129}, {2.5f, false, 125}, {0.0f, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "u " << c.u << " noWrap " << c.noWrap);
    const float expected = c.row < 0 ? 0.0f : Fraction(static_cast<uint8_t>(c.row));
    EXPECT_EQ(SampleDeformMap(map.data(), c.u, 0.5f, 0, c.noWrap), expected);
    // The same rule for v, read through the green channel.
    EXPECT_EQ(SampleDeformMap(map.data(), 0.5f, c.u, 1, c.noWrap), expected);
  }
}

TEST(DeformMapTest, ChannelsAndTheirMean) {
  std::vector<uint8_t> map(kDeformMapBytes, 0);
  map[0] = 10;
  map[1] = 11;
  map[2] = 13;
  // The fourth byte must not enter the mean: with it, channel 3 would give 234 / 4 = 58 instead of
  // 11.
  map[3] = 200;
  EXPECT_EQ(SampleDeformMap(map.data(), 0, 0, 0, false), Fraction(10));
  EXPECT_EQ(SampleDeformMap(map.data(), 0, 0, 1, false), Fraction(11));
  EXPECT_EQ(SampleDeformMap(map.data(), 0, 0, 2, false), Fraction(13));
  EXPECT_EQ(SampleDeformMap(map.data(), 0, 0, 3, false), Fraction(11));  // 34 / 3 in integer division
  EXPECT_EQ(SampleDeformMap(map.data(), 0, 0, 4, false), 0.0f);
}

TEST(DeformMapTest, CoordinatesBeyondAnyIntegerStayInside) {
  const std::vector<uint8_t> map = IndexMap();
  const float huge[] = {3e9f, -3e9f, 1e38f, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
  // Converting such floats straight to an integer is undefined in C++, and NaN fails every ordered
  // comparison, so range checks must allow for both.
  for (float u : huge) {
    for (bool noWrap : {false, true}) {
      float f = SampleDeformMap(map.data(), u, u, 3, noWrap);
      EXPECT_GE(f, 0.0f);
      EXPECT_LE(f, 1.0f);
      if (noWrap) {
        EXPECT_EQ(f, 0.0f);
      }
    }
  }
}

}  // namespace
}  // namespace vantoris
