// Where the transport lands: row and pattern steps over the show's own music agree with the
// production compiler's positions, in the first pass and across the song's restart.
#include <gtest/gtest.h>

#include "data/embedded.h"
#include "preview/music_map.h"

namespace vantoris::preview {
namespace {

class MusicMapTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(map.Build(musicModule.data, musicModule.size, 100000, &clock, &error)) << error;
  }
  int At(int order, int row, int tick = 0) { return clock.TimeAt({order, row, tick}, nullptr).value_or(-1); }

  MusicMap map;
  MusicClock clock;
};

TEST_F(MusicMapTest, StepsLandOnTheCompilersPositions) {
  struct Case {
    int fromMs;
    int rows, patterns;  // one of them non-zero
    int expectedMs;
  };
  const Case cases[] = {
      {At(2, 5, 3), 1, 0, At(2, 6)},     // mid-row: the next row's start
      {At(2, 5), -1, 0, At(2, 4)},       // at a row's start: the row before
      {At(2, 5, 3), -1, 0, At(2, 4)},    // mid-row: still the row before the one playing
      {At(2, 63, 2), 1, 0, At(3, 0)},    // across a pattern boundary
      {At(3, 0), -1, 0, At(2, 63)},
      {At(4, 17), 0, 1, At(5, 0)},       // one pattern on: the next pattern's start
      {At(4, 17), 0, -1, At(3, 0)},      // one back: the start of the pattern before
      {0, -1, 0, 0},                     // nothing before the start
      {0, 0, -1, 0},
      {At(2, 9), 3, 0, At(2, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromMs);
    const int landed = c.rows ? map.RowStep(c.fromMs, c.rows) : map.OrderStep(c.fromMs, c.patterns);
    EXPECT_EQ(landed, c.expectedMs);
  }
}

TEST_F(MusicMapTest, PositionsAreTheTickPlayingAtAClockValue) {
  EXPECT_EQ(map.PositionText(0), "0:0+0");
  EXPECT_EQ(map.PositionText(At(4, 0)), "4:0+0");
  EXPECT_EQ(map.PositionText(At(4, 0) - 1), "3:63+4");
  EXPECT_EQ(map.PositionText(At(2, 32, 3)), "2:32+3");
  // After the order list starts over, the second pass is found too.
  const int restart = clock.passEndMs();
  ASSERT_GT(restart, 0);
  EXPECT_EQ(map.PositionText(restart), "0:0+0");
  EXPECT_EQ(map.PositionText(restart + 7000).rfind("1:", 0), 0u) << map.PositionText(restart + 7000);
  EXPECT_EQ(map.OrderStep(restart + 7000, -1), restart);
}

}  // namespace
}  // namespace vantoris::preview
