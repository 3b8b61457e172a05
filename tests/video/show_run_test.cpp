#include "video/show_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "data/embedded.h"
#include "offline/offline_render.h"
#include "shell/show_clock.h"

namespace vantoris {
namespace {

// The clock the live loop reads while the device is in each block: the song time recorded for that
// block, read from a song stepped by hand from one block boundary to the next.
std::vector<int> BlockClocks(int sampleRate, int64_t untilFrame) {
  OfflineSongRenderer song;
  std::string error;
  EXPECT_TRUE(song.Open(musicModule.data, musicModule.size, sampleRate, &error)) << error;
  std::vector<int> clocks;
  for (int64_t frame = 0; frame <= untilFrame; frame += song.blockFrames()) {
    song.AdvanceTo(frame);
    clocks.push_back(song.SongTimeMs() + kClockLeadMs);
  }
  return clocks;
}

TEST(ShowRunTest, EveryFrameShowsTheClockOfTheBlockHeardAtItsTime) {
  for (int fps : {60, 25, 7}) {
    SCOPED_TRACE(fps);
    ShowRun run;
    std::string error;
    ASSERT_TRUE(RenderShowRun(musicModule.data, musicModule.size, fps, kVideoSampleRate, &run, &error)) << error;
    const int64_t lastAudioFrame = AudioFrameOfVideoFrame(run.frames() - 1, fps, kVideoSampleRate);
    const std::vector<int> blockClock = BlockClocks(kVideoSampleRate, lastAudioFrame);
    const int blockFrames = 884;
    for (int64_t i = 0; i < run.frames(); ++i) {
      const int64_t audioFrame = i * kVideoSampleRate / fps;
      ASSERT_EQ(run.clockMs[static_cast<size_t>(i)], blockClock[static_cast<size_t>(audioFrame / blockFrames)])
          << "frame " << i;
    }
    // The first frame already reads block 0's record, not 0; the run ends with the first frame
    // whose clock reaches the end, and its sound lasts until that frame's time is over.
    EXPECT_GT(run.clockMs[0], kClockLeadMs);
    EXPECT_GE(run.clockMs.back(), kShowEndMs);
    EXPECT_LT(run.clockMs[run.clockMs.size() - 2], kShowEndMs);
    EXPECT_EQ(run.sound.size(), static_cast<size_t>(AudioFrameOfVideoFrame(run.frames(), fps, kVideoSampleRate)) * 2);
    // The song clock never runs ahead of real time.
    EXPECT_GE(run.durationMs(), kShowEndMs - kClockLeadMs);
  }
}

TEST(ShowRunTest, SoundIsWhatTheDevicePlays) {
  ShowRun run;
  std::string error;
  ASSERT_TRUE(RenderShowRun(musicModule.data, musicModule.size, 60, kVideoSampleRate, &run, &error)) << error;
  OfflineSongRenderer song;
  ASSERT_TRUE(song.Open(musicModule.data, musicModule.size, kVideoSampleRate, &error)) << error;
  std::vector<int16_t> heard(run.sound.size());
  song.Render(heard.data(), static_cast<int64_t>(heard.size() / 2));
  EXPECT_EQ(heard, run.sound);
  EXPECT_NE(heard, std::vector<int16_t>(heard.size(), 0));
}

// Smooth placement gives every frame of a 60 fps run a moment of its own, never later than the
// block clock's and never earlier than the block before's, with the same sound.
TEST(ShowRunTest, SmoothFramesEachShowAMomentOfTheirOwn) {
  ShowRun block, smooth;
  std::string error;
  ASSERT_TRUE(RenderShowRun(musicModule.data, musicModule.size, 60, kVideoSampleRate, &block, &error)) << error;
  ASSERT_TRUE(RenderShowRun(musicModule.data, musicModule.size, 60, kVideoSampleRate, &smooth, &error,
                            FramePlacement::kSmooth))
      << error;
  int repeatsOnTheBlockClock = 0;
  const size_t frames = std::min(block.clockMs.size(), smooth.clockMs.size());
  for (size_t i = 1; i < frames; ++i) {
    ASSERT_GT(smooth.clockMs[i], smooth.clockMs[i - 1]) << "frame " << i;
    ASSERT_LE(smooth.clockMs[i], block.clockMs[i]) << "frame " << i;
    ASSERT_GE(smooth.clockMs[i], block.clockMs[i] - 21) << "frame " << i;  // one block's time at most
    repeatsOnTheBlockClock += block.clockMs[i] == block.clockMs[i - 1];
  }
  EXPECT_GT(repeatsOnTheBlockClock, static_cast<int>(frames / 7));  // every sixth frame, about
  EXPECT_GE(smooth.clockMs.back(), kShowEndMs);
  EXPECT_LT(smooth.clockMs[smooth.clockMs.size() - 2], kShowEndMs);
  const size_t common = std::min(block.sound.size(), smooth.sound.size());
  EXPECT_TRUE(std::equal(block.sound.begin(), block.sound.begin() + static_cast<std::ptrdiff_t>(common),
                         smooth.sound.begin()));
}

TEST(ShowRunTest, RefusedModuleIsReported) {
  const uint8_t junk[] = "not a module at all";
  ShowRun run;
  std::string error;
  EXPECT_FALSE(RenderShowRun(junk, sizeof junk, 60, kVideoSampleRate, &run, &error));
  EXPECT_FALSE(error.empty());
}

TEST(ShowRunTest, WindowTakesTheFramesWhoseTimesItHolds) {
  struct Case {
    int64_t fromMs, toMs;
    int fps;
    int64_t runFrames, first, end;
  } cases[] = {
      {0, 2000, 60, 5640, 0, 120},       // a frame exactly at the end is not in the window
      {1000, 1001, 60, 5640, 60, 61},    // a frame exactly at the start is
      {17, 33, 60, 5640, 2, 2},          // 17 ms is after frame 1 (16.7 ms), 33 ms before frame 2
      {0, 1000000, 60, 100, 0, 100},     // cut to the run
      {5000, 6000, 60, 100, 100, 100},   // wholly after it
      {1, 1000, 7, 700, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromMs << ".." << c.toMs << " at " << c.fps);
    const FrameWindow w = FramesBetween(c.fromMs, c.toMs, c.fps, c.runFrames);
    EXPECT_EQ(w.first, c.first);
    EXPECT_EQ(w.end, c.end);
  }
}

}  // namespace
}  // namespace vantoris
