// The sound output's block geometry and the clock recorded for each mixed block.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "data/embedded.h"
#include "music/show_music.h"
#include "support/song_fixture.h"

namespace vantoris::test {
namespace {

TEST(SoundOutput, BlockGeometryFollowsTheSampleRate) {
  struct Case {
    int rate, blockFrames, ringFrames, rampFrames;
  };
  for (Case c : {Case{44100, 884, 88400, 128}, Case{22050, 444, 44400, 64}, Case{48000, 960, 96000, 139}}) {
    MusicEngine engine;
    ASSERT_TRUE(OpenSoundOutput(engine, c.rate, std::make_unique<OfflineAudioDevice>()));
    EXPECT_EQ(engine.output.blockFrames, c.blockFrames) << c.rate;
    EXPECT_EQ(engine.output.ringFrames, c.ringFrames) << c.rate;
    EXPECT_EQ(engine.output.blockCount, 100) << c.rate;
    EXPECT_EQ(engine.output.rampFrames, c.rampFrames) << c.rate;
  }
}

TEST(SoundOutput, OpenRefusesRatesThatMakeNoBlocks) {
  for (int rate : {0, -44100, 49, 1000001}) {
    MusicEngine engine;
    EXPECT_FALSE(OpenSoundOutput(engine, rate, std::make_unique<OfflineAudioDevice>())) << rate;
  }
}

TEST(SoundOutput, BlockRecordsAtEightHundredSeventyFiveFrameTicks) {
  SongFixture f(2, 64, 5, 126);
  EXPECT_EQ(f.song.samplesPerTick, 875);
  ASSERT_TRUE(PlaySong(f.engine, &f.song, false));
  const BlockRecord* records = f.engine.output.blockRecords.get();
  const int expected[] = {19, 38, 57, 76, 96, 115};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(records[i].timeMs.load(), expected[i]) << "block " << i;
  EXPECT_EQ(records[99].timeMs.load(), 1904);
  // Right after the start the clock is block 0's time, not 0.
  EXPECT_EQ(GetSongTimeMs(f.engine, &f.song), 19);
}

// Ticks of a chosen length, so a block is cut where the test wants.
int32_t gTickFrames[4];
int gTickIndex;
void ScriptedTick(MusicEngine&, Song& song) { song.samplesPerTick = gTickFrames[gTickIndex++ % 4]; }

TEST(SoundOutput, EachPieceOfABlockIsTruncatedOnItsOwn) {
  struct Case {
    int32_t ticks[4];
    int firstBlockMs;
  };
  for (Case c : {Case{{500, 384, 500, 384}, 19}, Case{{884, 884, 884, 884}, 20}, Case{{882, 2, 882, 2}, 19}}) {
    SongFixture f;
    std::copy(c.ticks, c.ticks + 4, gTickFrames);
    gTickIndex = 0;
    f.song.tickHandler = ScriptedTick;
    ASSERT_TRUE(PlaySong(f.engine, &f.song, false));
    EXPECT_EQ(f.engine.output.blockRecords[0].timeMs.load(), c.firstBlockMs) << c.ticks[0];
  }
}

TEST(SoundOutput, APollMixesEveryBlockHeardSinceTheLast) {
  SongFixture f(2, 64, 5, 126);
  auto device = std::make_unique<OfflineAudioDevice>();
  OfflineAudioDevice* offline = device.get();
  ASSERT_TRUE(OpenSoundOutput(f.engine, 44100, std::move(device)));
  ASSERT_TRUE(PlaySong(f.engine, &f.song, false));
  int before = f.engine.output.blockRecords[4].timeMs.load();
  offline->Advance(5 * 884 * 4 + 100);  // a starved thread: five blocks and a bit heard
  PollSoundOutput(f.engine);
  EXPECT_EQ(f.engine.output.playBlock.load(), 5);
  EXPECT_EQ(f.engine.output.fillBlock, 5);
  EXPECT_EQ(GetSongTimeMs(f.engine, &f.song), f.engine.output.blockRecords[5].timeMs.load());
  // Block 4 now holds the time two seconds on: it was mixed again one ring later.
  EXPECT_GT(f.engine.output.blockRecords[4].timeMs.load(), before + 1800);
}

// A device that plays by itself on another thread, as the real ones do.
class RunningDevice : public AudioDevice {
 public:
  void Start(const int16_t*, uint32_t) override { bytes_ = 0; }
  uint64_t BytesPlayed() const override { return bytes_.load(std::memory_order_relaxed); }
  void Stop() override {}
  const char* Name() const override { return "running"; }
  void Advance(uint64_t bytes) { bytes_.fetch_add(bytes, std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> bytes_{0};
};

// A device that still holds what it was handed: the clock follows the block being heard, whose
// record the mixer may already have overwritten for the next lap of the ring.
class LaggingDevice : public OfflineAudioDevice {
 public:
  uint64_t BytesHeard() const override { return BytesPlayed() > held ? BytesPlayed() - held : 0; }
  uint64_t held = 0;
};

TEST(SoundOutput, TheClockIsTheTimeOfTheBlockBeingHeard) {
  SongFixture f(2, 64, 5, 126);
  auto device = std::make_unique<LaggingDevice>();
  LaggingDevice* lagging = device.get();
  ASSERT_TRUE(OpenSoundOutput(f.engine, 44100, std::move(device)));
  ASSERT_TRUE(PlaySong(f.engine, &f.song, false));
  std::vector<int> times;  // the time of each block of the first lap, before any is mixed again
  for (int i = 0; i < 100; ++i) times.push_back(f.engine.output.blockRecords[i].timeMs.load());
  struct Case {
    uint64_t handedFrames, heldFrames;
    int heardBlock;
  };
  // Handed over into block 7, heard in block 4 (three blocks still held); then further on, across
  // the ring's end, and a device holding more than a ring (read at the oldest block kept).
  for (Case c : {Case{7 * 884 + 10, 3 * 884, 4}, Case{7 * 884 + 10, 0, 7}, Case{103 * 884, 5 * 884 + 1, 97},
                 Case{103 * 884, 150 * 884, 4}}) {
    lagging->Advance(c.handedFrames * 4 - lagging->BytesPlayed());
    lagging->held = c.heldFrames * 4;
    PollSoundOutput(f.engine);
    EXPECT_EQ(GetSongTimeMs(f.engine, &f.song), times[c.heardBlock])
        << c.handedFrames << " handed, " << c.heldFrames << " held";
  }
}

TEST(SoundOutput, TheMixingThreadKeepsTheClockMovingWhileTheShowReadsIt) {
  SongFixture f(2, 64, 5, 126);
  f.Set(0, 0, 49, 1, 0, 0, 0);
  auto device = std::make_unique<RunningDevice>();
  RunningDevice* running = device.get();
  ASSERT_TRUE(OpenSoundOutput(f.engine, 44100, std::move(device)));
  ASSERT_TRUE(PlaySong(f.engine, &f.song, true));
  const int start = GetSongTimeMs(f.engine, &f.song);
  int last = start;
  bool moved = false;
  for (int i = 0; i < 2000 && !moved; ++i) {
    running->Advance(884 * 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int now = GetSongTimeMs(f.engine, &f.song);
    EXPECT_GE(now, last);
    last = std::max(last, now);
    moved = now > start + 1000;
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(StopSong(f.engine, &f.song));
  EXPECT_TRUE(f.engine.output.threadFinished.load());
  EXPECT_EQ(GetSongTimeMs(f.engine, &f.song), 0);
  EXPECT_FALSE(StopSong(f.engine, nullptr));
  EXPECT_FALSE(PlaySong(f.engine, nullptr));
}

}  // namespace
}  // namespace vantoris::test

namespace vantoris::test {
namespace {

TEST(ShowMusic, ThePlayingEmbeddedModuleGivesTheClock) {
  ShowMusic music;
  std::string error;
  EXPECT_EQ(ShowMusicTimeMs(music), 0) << "no clock before the music plays";
  ASSERT_TRUE(StartShowMusic(music, musicModule.data, musicModule.size, 44100,
                             std::make_unique<OfflineAudioDevice>(), &error))
      << error;
  ASSERT_NE(music.song, nullptr);
  EXPECT_GT(music.song->channelCount, 0);
  EXPECT_GE(ShowMusicTimeMs(music), 19);
  EXPECT_LE(ShowMusicTimeMs(music), 20);
}

TEST(ShowMusic, ARefusedModuleLeavesTheClockAtZero) {
  ShowMusic music;
  const uint8_t junk[] = "not a module";
  std::string error;
  EXPECT_FALSE(StartShowMusic(music, junk, sizeof junk, 44100, std::make_unique<OfflineAudioDevice>(), &error));
  EXPECT_NE(error.find("signature"), std::string::npos) << error;
  EXPECT_EQ(ShowMusicTimeMs(music), 0);
}

}  // namespace
}  // namespace vantoris::test
