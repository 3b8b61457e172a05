// The show the build embeds: it loads without a warning, stays within its size, uses every part of
// the format it is meant to show off, its cuts sit on the music's pattern starts in both passes of
// the music, its pictures change over the whole run, and picture and sound end together: black and
// silent. These fail when the content is missing (an empty timeline, a silent module).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "authoring/music_clock.h"
#include "data/embedded.h"
#include "model/production.h"
#include "authoring/production_check.h"
#include "model/scene.h"
#include "offline/headless_display.h"
#include "render/show_frame.h"
#include "shell/show_setup.h"
#include "video/show_run.h"

namespace vantoris {
namespace {

ProductionRecords EmbeddedRecords(std::vector<ProductionDiagnostic>& diagnostics) {
  ProductionRecords records;
  EXPECT_TRUE(CheckProduction(productionData.data, productionData.size, diagnostics, &records));
  return records;
}

constexpr int kTimelineLoopMs = 60210;

TEST(EmbeddedShow, PassesTheCheckerWithoutWarnings) {
  std::vector<ProductionDiagnostic> diagnostics;
  EmbeddedRecords(diagnostics);
  for (const ProductionDiagnostic& d : diagnostics) ADD_FAILURE() << d.ToString();
  EXPECT_LE(productionData.size, 16u * 1024u);
}

TEST(EmbeddedShow, UsesEveryGeneratorKindEffectAndLight) {
  std::vector<ProductionDiagnostic> diagnostics;
  const ProductionRecords p = EmbeddedRecords(diagnostics);
  ASSERT_FALSE(p.timeline.empty()) << "the embedded production has no timeline";
  std::set<int> types, kinds, effects, lights, ops, fonts;
  bool fog = false, sphereMap = false, additive = false, child = false;
  for (const TexturePageRecord& page : p.pages)
    for (const TextureOpRecord& op : page.ops) {
      ops.insert(op.bytes[0]);
      if (op.bytes[0] == kOpText) fonts.insert(op.bytes[2]);
    }
  for (const SceneRecord& s : p.scenes) {
    fog |= s.fogEnabled != 0;
    for (const LightRecord& l : s.lights) lights.insert(l.type);
    for (const ObjectRecord& o : s.objects) {
      types.insert(o.type());
      sphereMap |= (o.typeFlags & kFlagTexture2) != 0;
      additive |= o.type() < 100 && (o.typeFlags & kFlagColorA) && o.color[3] > 0 && o.color[3] < 255;
      child |= o.parentId != -1;
    }
  }
  for (const TimelineRecord& e : p.timeline) {
    kinds.insert(e.kind);
    if (e.kind == 6) effects.insert(e.effect);
  }
  for (int t : {1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 15, 100, 101, 103, 104}) EXPECT_TRUE(types.count(t)) << "object type " << t;
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(kinds.count(k)) << "timeline kind " << k;
  for (int e : {0, 1, 2, 3, 4, 6, 7}) EXPECT_TRUE(effects.count(e)) << "effect " << e;
  for (int l : {0, 1, 2}) EXPECT_TRUE(lights.count(l)) << "light type " << l;
  for (int op : {kOpCells, kOpClear, kOpText, kOpColorize}) EXPECT_TRUE(ops.count(op)) << "operation " << op;
  EXPECT_GE(fonts.size(), 4u);
  EXPECT_GE(p.scenes.size(), 5u);
  EXPECT_TRUE(fog);
  EXPECT_TRUE(sphereMap);
  EXPECT_TRUE(additive);
  EXPECT_TRUE(child);
  // The timeline fills its 60210 ms loop.
  int last = 0;
  for (const TimelineRecord& e : p.timeline) last = std::max(last, 10 * e.end + 9);
  EXPECT_EQ(last, 60209);
}

// Every pattern start of the music's first pass begins a scene view, in the 10 ms step holding it;
// the second pass (the order list goes on past the picture's loop) follows the first one's pattern
// starts, so the same cuts land on it again when the timeline repeats.
TEST(EmbeddedShow, ScenesCutOnPatternStartsInBothPasses) {
  std::vector<ProductionDiagnostic> diagnostics;
  const ProductionRecords p = EmbeddedRecords(diagnostics);
  ASSERT_FALSE(p.timeline.empty()) << "the embedded production has no timeline";
  std::string error;
  std::set<int> viewStarts;
  for (const TimelineRecord& e : p.timeline)
    if (e.kind == 2) viewStarts.insert(e.start);
  // Pattern starts, in playing order, from one play of the module up to the show's end.
  std::vector<int> patternStarts;
  ASSERT_TRUE(PlaySongTicks(
      musicModule.data, musicModule.size, kShowEndMs,
      [&](const PlayedTick& t) {
        if (t.row == 0 && t.tick == 0) patternStarts.push_back(t.timeMs);
        return !t.restarted;
      },
      &error))
      << error;
  ASSERT_GE(patternStarts.size(), 15u) << "the music plays ten patterns, then five more before the show ends";
  // The first pass lasts the picture's loop within two rows (about 190 ms).
  EXPECT_NEAR(patternStarts[10], kTimelineLoopMs, 190);
  for (size_t i = 0; i < patternStarts.size(); ++i) {
    const int ms = patternStarts[i];
    if (ms < kTimelineLoopMs) {
      EXPECT_TRUE(viewStarts.count(ms / 10)) << "pattern " << i << " starts at " << ms << " ms";
    } else {
      // The picture's second run is a few ms ahead of the music's second pass.
      const int timeline = ms - kTimelineLoopMs;
      const bool near = viewStarts.count(timeline / 10) || viewStarts.count(timeline / 10 - 1) ||
                        viewStarts.count(timeline / 10 - 2);
      EXPECT_TRUE(near) << "pattern " << i << " starts at " << ms << " ms, timeline " << timeline;
    }
  }
}

// The run's sound and pictures, as the video renders them.
class EmbeddedShowRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new ShowRun();
    std::string error;
    if (!RenderShowRun(musicModule.data, musicModule.size, 60, kVideoSampleRate, run_, &error)) {
      delete run_;
      run_ = nullptr;
      ADD_FAILURE() << error;
    }
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  static ShowRun* run_;
};
ShowRun* EmbeddedShowRun::run_ = nullptr;

// The music ends with the show, silent over its last 100 ms (below -50 dBFS), and its last two
// seconds fall: no 100 ms window louder than the one before it by more than 0.5 dB (no new note,
// no click). A module that stops abruptly at full level, or that is silent throughout, fails.
TEST_F(EmbeddedShowRun, MusicFadesToSilenceAtTheEnd) {
  ASSERT_NE(run_, nullptr);
  const std::vector<int16_t>& sound = run_->sound;
  const size_t window = static_cast<size_t>(run_->sampleRate / 10) * 2;  // 100 ms, stereo
  ASSERT_GT(sound.size(), 21 * window);
  auto peakOf = [&](size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(sound[i])));
    return peak;
  };
  auto rmsDb = [&](size_t from, size_t to) {
    double energy = 0;
    for (size_t i = from; i < to; ++i) energy += static_cast<double>(sound[i]) * sound[i];
    const double rms = std::sqrt(energy / static_cast<double>(to - from));
    return rms > 0 ? 20 * std::log10(rms / 32768) : -200.0;
  };
  EXPECT_GT(peakOf(0, sound.size()), 8000) << "the show has music";
  const double silence = 32768 * std::pow(10.0, -50 / 20.0);  // -50 dBFS
  EXPECT_LT(peakOf(sound.size() - window, sound.size()), silence);
  double before = rmsDb(sound.size() - 21 * window, sound.size() - 20 * window);
  EXPECT_GT(before, -40) << "the music still sounds 2 s before the end";
  for (size_t k = 20; k >= 1; --k) {
    const double level = rmsDb(sound.size() - k * window, sound.size() - (k - 1) * window);
    if (level > -90) {
      EXPECT_LE(level, before + 0.5) << "window " << 20 - k << " of the last 2 s";
    }
    before = level;
  }
}

// The picture: every few seconds of the run shows something, and something different; the last
// frames of the run are black (the dip over the timeline's last second before 29.08 s).
TEST_F(EmbeddedShowRun, PicturesChangeOverTheRunAndEndInBlack) {
  ASSERT_NE(run_, nullptr);
  std::string error;
  auto display = HeadlessDisplay::Create(160, 120, &error);
  ASSERT_TRUE(display) << error;
  RenderState state;
  Production production;
  ASSERT_TRUE(PrepareShow(state, production, productionData.data, productionData.size, {160, 120}, nullptr, &error))
      << error;
  auto frameAt = [&](int clockMs) {
    DrawShowFrame(state, production, clockMs);
    std::vector<uint8_t> rgba = display->ReadPixels();
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
  };
  auto lit = [](const std::vector<uint8_t>& rgb) {
    size_t n = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) n += rgb[i] + rgb[i + 1] + rgb[i + 2] > 60;
    return n;
  };
  const size_t all = 160 * 120;
  std::vector<uint8_t> previous;
  for (int clockMs = 2000; clockMs < kShowEndMs - 2000; clockMs += 4000) {
    SCOPED_TRACE(clockMs);
    const std::vector<uint8_t> frame = frameAt(clockMs);
    EXPECT_GT(lit(frame), all / 20) << "a dark frame";
    EXPECT_NE(frame, previous) << "the same picture as 4 s before";
    previous = frame;
  }
  // Half a second before the end the picture is dimmed, 20 ms before it almost black, and the
  // run's last frame (its clock the first to reach the end) black.
  auto brightest = [](const std::vector<uint8_t>& rgb) { return *std::max_element(rgb.begin(), rgb.end()); };
  EXPECT_LT(brightest(frameAt(kShowEndMs - 500)), 160);
  EXPECT_LE(brightest(frameAt(kShowEndMs - 20)), 8);
  EXPECT_EQ(brightest(frameAt(run_->clockMs.back())), 0) << "clock " << run_->clockMs.back();
}

}  // namespace
}  // namespace vantoris
