// The preview's music reaches a place by playing the song from its start without output, so what
// the device gets at a seek target is what a plain render from the start plays there.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/embedded.h"
#include "offline/offline_render.h"
#include "preview/preview_music.h"
#include "shell/show_clock.h"

namespace vantoris::preview {
namespace {

constexpr int kRate = 44100;
constexpr int kCompareBlocks = 100;  // the whole ring the device is started on: two seconds

struct PlainRender {
  std::vector<int16_t> frames;  // from the block at which the clock first reaches the target
  int clockMs = 0;              // the clock while that block is heard
};

// A plain offline render from the start, looked at from the first block whose clock reaches `clockMs`.
PlainRender RenderFrom(const ModuleBytes& module, int clockMs) {
  OfflineSongRenderer renderer;
  std::string error;
  EXPECT_TRUE(renderer.Open(module->data(), module->size(), kRate, &error)) << error;
  const int blockFrames = renderer.blockFrames();
  std::vector<int16_t> skipped(static_cast<size_t>(blockFrames) * 2);
  while (renderer.SongTimeMs() + kClockLeadMs < clockMs) renderer.Render(skipped.data(), blockFrames);
  PlainRender plain;
  plain.clockMs = renderer.SongTimeMs() + kClockLeadMs;
  plain.frames.resize(static_cast<size_t>(blockFrames) * kCompareBlocks * 2);
  renderer.Render(plain.frames.data(), static_cast<int64_t>(blockFrames) * kCompareBlocks);
  return plain;
}

class PreviewMusicTest : public testing::Test {
 protected:
  void SetUp() override {
    module = std::make_shared<std::vector<uint8_t>>(musicModule.data, musicModule.data + musicModule.size);
    auto owned = std::make_unique<OfflineAudioDevice>();
    device = owned.get();
    music = std::make_unique<PreviewMusic>(std::move(owned), kRate);
    std::string error;
    ASSERT_TRUE(music->Play(module, 0, &error)) << error;
  }

  // What the device was started on, as frames.
  std::vector<int16_t> Heard() const {
    const size_t samples = plainSamples;
    std::vector<int16_t> ring(samples);
    std::memcpy(ring.data(), device->ring(), samples * sizeof(int16_t));
    return ring;
  }

  ModuleBytes module;
  OfflineAudioDevice* device = nullptr;
  std::unique_ptr<PreviewMusic> music;
  size_t plainSamples = 0;
};

TEST_F(PreviewMusicTest, TheSoundAtASeekTargetIsThePlainRenderThere) {
  // The start, inside a row, order 4's first tick (a cut point), and the second pass of the song.
  for (int target : {0, 5003, 24126, 61000, 89000}) {
    SCOPED_TRACE(target);
    music->SeekTo(target);
    const PlainRender plain = RenderFrom(module, target);
    plainSamples = plain.frames.size();
    EXPECT_EQ(music->ClockMs(), plain.clockMs);
    EXPECT_GE(music->ClockMs(), target);
    EXPECT_TRUE(Heard() == plain.frames) << "the device does not play what a plain render plays there";
  }
}

TEST_F(PreviewMusicTest, ASongMadeReadyAheadIsThePlainRenderToo) {
  // As a loop does: its start made ready while the song plays elsewhere, then gone back to twice.
  music->SeekTo(40000);
  music->PrepareAhead(36189);
  const PlainRender plain = RenderFrom(module, 36189);
  plainSamples = plain.frames.size();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    music->SeekTo(36189);
    EXPECT_EQ(music->ClockMs(), plain.clockMs);
    EXPECT_TRUE(Heard() == plain.frames);
    music->SeekTo(37000);
    music->PrepareAhead(36189);
  }
}

TEST_F(PreviewMusicTest, PauseHoldsTheClockAndResumeGoesOnFromIt) {
  music->SeekTo(12063);
  const int playing = music->ClockMs();
  music->Pause();
  EXPECT_TRUE(music->paused());
  EXPECT_EQ(music->ClockMs(), playing);
  // A seek while paused only moves the held clock.
  music->SeekTo(30157);
  EXPECT_EQ(music->ClockMs(), 30157);
  music->Resume();
  const PlainRender plain = RenderFrom(module, 30157);
  plainSamples = plain.frames.size();
  EXPECT_EQ(music->ClockMs(), plain.clockMs);
  EXPECT_TRUE(Heard() == plain.frames);
}

TEST_F(PreviewMusicTest, ARefusedModuleLeavesTheOldOnePlaying) {
  music->SeekTo(6030);
  const int before = music->ClockMs();
  auto broken = std::make_shared<std::vector<uint8_t>>(module->begin(), module->begin() + 100);
  std::string error;
  EXPECT_FALSE(music->Play(broken, before, &error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  EXPECT_EQ(music->ClockMs(), before);
  const PlainRender plain = RenderFrom(module, 6030);
  plainSamples = plain.frames.size();
  EXPECT_TRUE(Heard() == plain.frames);
}

}  // namespace
}  // namespace vantoris::preview
