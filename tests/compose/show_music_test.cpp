// The show's own music: it composes, fits the size budget, uses what the show asks of it, and one
// pass of its order list lasts as long as the picture's loop on the show clock.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "authoring/music_clock.h"
#include "compose/score_reader.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlockFrames = 884;
constexpr int kPictureLoopMs = 60210;

// The show clock: every mixed piece adds trunc(frames * float(1/44100) * 1000) in double, and a
// piece ends at every tick and every block boundary.
class ShowClock {
 public:
  void Advance(int frames) {
    const double inverseRate = static_cast<float>(1.0 / kSampleRate);
    while (frames > 0) {
      int piece = std::min(frames, kBlockFrames - blockPosition_);
      ms_ += static_cast<int>(std::trunc(piece * inverseRate * 1000.0));
      frames -= piece;
      blockPosition_ = (blockPosition_ + piece) % kBlockFrames;
    }
  }
  int Ms() const { return ms_; }

 private:
  int ms_ = 0;
  int blockPosition_ = 0;
};

int SamplesPerTick(int bpm) {
  return static_cast<int>(1000.0 / (bpm * static_cast<double>(0.4f)) * kSampleRate * static_cast<double>(0.001f));
}

struct PassTiming {
  int ms = 0;        // show clock when the order list starts over
  int rows = 0;      // rows played in the pass
  int rowMs = 0;     // show-clock length of the last row
  std::vector<int> orderStartMs;
};

// Walks the order list as the player does (speed and tempo, breaks, jumps, loops, row delays)
// until it comes back to the restart position, advancing the show clock tick by tick.
PassTiming TimeOnePass(const XmModule& m) {
  PassTiming timing;
  ShowClock clock;
  int speed = m.speed, bpm = m.bpm, order = 0, row = 0;
  std::vector<int> loopRow(m.channels, 0), loopCount(m.channels, 0);
  timing.orderStartMs.assign(m.orders.size(), -1);
  for (int guard = 0; guard < 100000; ++guard) {
    if (row == 0 && timing.orderStartMs[order] < 0) timing.orderStartMs[order] = clock.Ms();
    const XmPattern& p = m.patterns[m.orders[order]];
    int nextOrder = -1, nextRow = -1, delay = 0;
    bool jumped = false;
    for (int c = 0; c < m.channels; ++c) {
      const TrackerCell& cell = p.cells[static_cast<size_t>(row) * m.channels + c];
      int x = cell.param >> 4, y = cell.param & 15;
      if (cell.effect == 0x0F) {
        if (cell.param < 32) speed = cell.param; else bpm = cell.param;
      } else if (cell.effect == 0x0B) {
        nextRow = 0;
        nextOrder = cell.param < m.orders.size() ? cell.param : 0;
        jumped = true;
      } else if (cell.effect == 0x0D) {
        nextRow = x * 10 + y > 63 ? 0 : x * 10 + y;
        if (!jumped) nextOrder = order + 1;
        if (nextOrder >= static_cast<int>(m.orders.size())) nextOrder = 0;
      } else if (cell.effect == 0x0E && x == 0xE) {
        delay = speed * y;
      } else if (cell.effect == 0x0E && x == 6) {
        if (y == 0) {
          loopRow[c] = row;
        } else {
          loopCount[c] = loopCount[c] == 0 ? y : loopCount[c] - 1;
          if (loopCount[c]) nextRow = loopRow[c], nextOrder = order;
        }
      }
    }
    int before = clock.Ms();
    for (int t = 0; t < speed + delay; ++t) clock.Advance(SamplesPerTick(bpm));
    timing.rowMs = clock.Ms() - before;
    ++timing.rows;
    if (nextRow < 0) {
      nextRow = row + 1;
      nextOrder = order;
      if (nextRow >= p.rows) {
        nextRow = 0;
        nextOrder = order + 1 >= static_cast<int>(m.orders.size()) ? m.restartPosition : order + 1;
      }
    }
    bool wrapped = nextOrder == m.restartPosition && nextRow == 0 &&
                   (order == static_cast<int>(m.orders.size()) - 1 || nextOrder < order);
    order = nextOrder;
    row = nextRow;
    if (wrapped) break;
  }
  timing.ms = clock.Ms();
  return timing;
}

class ShowMusicScoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScoreError error;
    std::string path = test::SourceDir() + "/src/data/music.score";
    ASSERT_TRUE(ComposeScoreFile(path, xm_, error)) << error.Text();
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(ReadScore(text, path, test::SourceDir() + "/src/data", module_, error)) << error.Text();
  }
  std::vector<uint8_t> xm_;
  XmModule module_;
};

// The order list plays the picture's loop twice over: the first pass (orders 0 to 9) lasts the
// loop, and the second starts with order 10 and follows the first pass's pattern starts, so the
// picture's cuts, which repeat with the loop, land on the music in both passes.
TEST_F(ShowMusicScoreTest, TwoPassesFollowThePicturesLoop) {
  PassTiming pass = TimeOnePass(module_);
  constexpr size_t kSecondPass = 10;
  EXPECT_EQ(module_.restartPosition, 0);
  ASSERT_GT(pass.orderStartMs.size(), kSecondPass + 4);
  EXPECT_GT(pass.rowMs, 0);
  const int secondPassMs = pass.orderStartMs[kSecondPass];
  EXPECT_LE(std::abs(secondPassMs - kPictureLoopMs), 2 * pass.rowMs) << secondPassMs << " ms";
  for (size_t i = 1; kSecondPass + i < pass.orderStartMs.size(); ++i)
    EXPECT_NEAR(pass.orderStartMs[kSecondPass + i] - secondPassMs, pass.orderStartMs[i], 2) << "order " << kSecondPass + i;
  // The show ends at 89290 ms, before the order list does.
  EXPECT_LT(89290, pass.ms);
  for (size_t i = 0; i < pass.orderStartMs.size(); ++i) EXPECT_GE(pass.orderStartMs[i], 0) << "order " << i << " never plays";
}

// The real player and clock (the module played through FillBlock, as the show hears it) start
// every order, and end the pass, at the clock values this test's own walk of the order list gives.
TEST_F(ShowMusicScoreTest, ThePlayersClockStartsEachOrderWhereTheWalkSays) {
  PassTiming pass = TimeOnePass(module_);
  MusicClock clock;
  std::string error;
  ASSERT_TRUE(clock.Build(xm_.data(), xm_.size(), &error)) << error;
  for (size_t order = 0; order < pass.orderStartMs.size(); ++order) {
    std::optional<int> ms = clock.TimeAt(MusicPosition{static_cast<int>(order), 0, 0}, &error);
    ASSERT_TRUE(ms.has_value()) << "order " << order << ": " << error;
    EXPECT_EQ(*ms, pass.orderStartMs[order]) << "order " << order;
  }
  EXPECT_EQ(clock.passEndMs(), pass.ms);
}

TEST_F(ShowMusicScoreTest, FitsTheShowsBudgetAndUsesWhatItAsksFor) {
  EXPECT_LE(xm_.size(), 48u * 1024u);
  EXPECT_GE(module_.channels, 4);
  EXPECT_LE(module_.channels, 8);
  EXPECT_EQ(module_.orders.size(), 15u);
  for (const XmPattern& p : module_.patterns) EXPECT_EQ(p.rows, 64);

  bool forwardLoop = false, pingPongLoop = false, sustain = false;
  for (const XmInstrument& inst : module_.instruments) {
    sustain |= inst.volumeEnvelope.enabled && inst.volumeEnvelope.sustainEnabled;
    for (const XmSample& s : inst.samples) {
      forwardLoop |= s.loopType == XmLoopType::Forward;
      pingPongLoop |= s.loopType == XmLoopType::PingPong;
    }
  }
  EXPECT_TRUE(forwardLoop);
  EXPECT_TRUE(pingPongLoop);
  EXPECT_TRUE(sustain);

  // Effects used musically: arpeggio, portamento, vibrato, volume slides, a pattern break.
  std::set<int> effects;
  bool volumeColumnSlide = false;
  for (uint8_t order : module_.orders)
    for (const TrackerCell& c : module_.patterns[order].cells) {
      if (c.effect || c.param) effects.insert(c.effect);
      if (c.volume >= 0x60 && c.volume < 0xA0) volumeColumnSlide = true;
    }
  EXPECT_TRUE(effects.count(0x0));
  EXPECT_TRUE(effects.count(0x1) || effects.count(0x2));
  EXPECT_TRUE(effects.count(0x3));
  EXPECT_TRUE(effects.count(0x4));
  EXPECT_TRUE(effects.count(0xA) || volumeColumnSlide);
  EXPECT_TRUE(effects.count(0xD) || effects.count(0xB));
}

}  // namespace
}  // namespace vantoris
