// Musical positions land on the clock values the player's clock rule gives for those rows.
#include <gtest/gtest.h>

#include <map>

#include "authoring/music_clock.h"
#include "authoring/production_compiler.h"
#include "music/music.h"
#include "music/player.h"
#include "compose/xm_writer.h"

namespace vantoris {
namespace {

constexpr int kBlockFrames = 884;

// Frames per tick at a tempo, as the player sets them at 44100 Hz.
int FramesPerTick(int bpm) {
  MusicEngine engine;
  OpenSoundOutput(engine, 44100, std::make_unique<OfflineAudioDevice>());
  Song song;
  SetBpm(engine, song, bpm);
  return song.samplesPerTick;
}

// The clock rule, walked by hand: every piece adds its own truncated length in ms, and a piece
// ends at every tick and at every block boundary.
struct ClockWalk {
  int64_t frame = 0;
  int ms = 0;
  void Advance(int frames) {
    while (frames > 0) {
      int piece = std::min<int>(frames, kBlockFrames - static_cast<int>(frame % kBlockFrames));
      ms += static_cast<int>(piece * static_cast<double>(1.0f / 44100.0f) * 1000.0);
      frame += piece;
      frames -= piece;
    }
  }
};

TrackerCell Effect(uint8_t effect, uint8_t param) {
  TrackerCell c;
  c.effect = effect;
  c.param = param;
  return c;
}

// Two orders: speed and tempo changes, a pattern delay and a pattern break into the next order.
std::vector<uint8_t> TimingModule() {
  XmModule m;
  m.channels = 1;
  m.speed = 5;
  m.bpm = 126;
  m.orders = {0, 1};
  XmPattern p0;
  p0.rows = 8;
  p0.cells.resize(8);
  p0.cells[2] = Effect(0xF, 3);     // speed 3
  p0.cells[4] = Effect(0xF, 150);   // 150 BPM
  p0.cells[6] = Effect(0xE, 0xE1);  // the row lasts twice
  p0.cells[7] = Effect(0xD, 0x02);  // on to row 2 of the next order
  XmPattern p1;
  p1.rows = 4;
  p1.cells.resize(4);
  m.patterns = {p0, p1};
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(WriteXm(m, bytes, error)) << error;
  return bytes;
}

TEST(MusicClock, RowTimesFollowTheClockRule) {
  const std::vector<uint8_t> module = TimingModule();
  MusicClock clock;
  std::string error;
  ASSERT_TRUE(clock.Build(module.data(), module.size(), &error)) << error;

  struct Row {
    int order, row, speed, bpm, repeats;
  };
  const Row played[] = {{0, 0, 5, 126, 1}, {0, 1, 5, 126, 1}, {0, 2, 3, 126, 1}, {0, 3, 3, 126, 1},
                        {0, 4, 3, 150, 1}, {0, 5, 3, 150, 1}, {0, 6, 3, 150, 2}, {0, 7, 3, 150, 1},
                        {1, 2, 3, 150, 1}, {1, 3, 3, 150, 1}};
  ClockWalk walk;
  for (const Row& r : played) {
    const int frames = FramesPerTick(r.bpm);
    for (int t = 0; t < r.speed * r.repeats; ++t) {
      std::string why;
      std::optional<int> ms = clock.TimeAt({r.order, r.row, t}, &why);
      ASSERT_TRUE(ms.has_value()) << r.order << ":" << r.row << "+" << t << ": " << why;
      EXPECT_EQ(*ms, walk.ms) << r.order << ":" << r.row << "+" << t;
      walk.Advance(frames);
    }
  }
  EXPECT_EQ(clock.passEndMs(), walk.ms);

  std::string why;
  EXPECT_FALSE(clock.TimeAt({1, 0, 0}, &why));
  EXPECT_EQ(why, "the music does not play row 0 of order 1");
  EXPECT_FALSE(clock.TimeAt({2, 0, 0}, &why));
  EXPECT_EQ(why, "the music's first pass does not play order 2");
  EXPECT_FALSE(clock.TimeAt({0, 0, 5}, &why));
  EXPECT_EQ(why, "row 0 of order 0 has only 5 ticks");
}

TEST(MusicClock, RefusesWhatIsNotAModule) {
  const uint8_t junk[] = {1, 2, 3, 4};
  MusicClock clock;
  std::string error;
  EXPECT_FALSE(clock.Build(junk, sizeof junk, &error));
  EXPECT_FALSE(error.empty());
}

TEST(MusicClock, ParsesPositions) {
  MusicPosition p;
  ASSERT_TRUE(ParseMusicPosition("2:32+3", p));
  EXPECT_EQ(p.order, 2);
  EXPECT_EQ(p.row, 32);
  EXPECT_EQ(p.tick, 3);
  ASSERT_TRUE(ParseMusicPosition("4:0", p));
  EXPECT_EQ(p.tick, 0);
  ASSERT_TRUE(ParseMusicPosition("4:0 + 2", p));
  EXPECT_EQ(p.tick, 2);
  for (const char* bad : {"4", "4:", ":3", "4:0+", "a:b", "4:0:1", "-1:0", "1000"}) EXPECT_FALSE(ParseMusicPosition(bad, p)) << bad;
}

// A window written in musical time starts in the 10 ms step holding the position and ends just
// before the step holding its end position; a key time counts from its camera's origin.
TEST(MusicClock, CompiledWindowsLandOnTheirRows) {
  MusicClock clock;
  clock.AddRow(0, 0, {0, 19, 38});
  clock.AddRow(4, 0, {1234, 1253});
  clock.AddRow(8, 16, {2467});
  const char* source = R"(
scenes:
  - name: room
    objects: [{type: cube}]
    cameras:
      - name: cam
        origin: "4:0"
        keys:
          - {time: "4:0", eye: [0, 0, -5]}
          - {time: "8:16", eye: [1, 0, -5]}
timeline:
  - {kind: scene, scene: room, start: "4:0", end: "8:16"}
  - {kind: clear, start: "0:0+2", end: "4:0+1"}
)";
  CompileOptions options;
  options.music = &clock;
  CompiledProduction out;
  ASSERT_TRUE(CompileProductionSource(source, options, out));
  const TimelineRecord& view = out.records.timeline[0];
  EXPECT_EQ(view.start, 123);  // 1230..1239 holds 1234
  EXPECT_EQ(view.end, 245);    // the step before 2460..2469
  EXPECT_EQ(view.cameraTimeFrom, 1230 - 1234);
  EXPECT_EQ(view.cameraTimeTo, 2459 - 1234);
  const CameraPathRecord& cam = out.records.scenes[0].cameraPaths[0];
  EXPECT_EQ(cam.keys[0].time, 0);
  EXPECT_EQ(cam.keys[1].time, 2467 - 1234);
  EXPECT_EQ(out.records.timeline[1].start, 3);
  EXPECT_EQ(out.records.timeline[1].end, 124);
}

}  // namespace
}  // namespace vantoris
