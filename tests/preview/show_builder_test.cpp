// What a preview build reads, what it rebuilds when a file changes, and how it reports a fault:
// a score with a WAV sample and a production source that places an entry by musical position.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "preview/show_builder.h"
#include "support/test_paths.h"
#include "io/wav_file.h"

namespace vantoris::preview {
namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Score(int tempo) {
  return "module \"t\"\nchannels 1\nspeed 4\ntempo " + std::to_string(tempo) +
         "\ninstrument 01 \"hit\"\n  sample\n    wav hit.wav\npattern p rows 8\n00 | C-4 01 40 ...\norder p\n";
}

constexpr const char* kShow = "timeline:\n  - {kind: rect, start: \"0:4\", end: 5000, color: [1.0, 0, 0]}\n";

class ShowBuilderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = test::MakeTempDir("show-builder");
    inputs.show = dir + "/show.yaml";
    inputs.music = dir + "/music.score";
    inputs.musicIsScore = true;
    WriteText(inputs.show, kShow);
    WriteText(inputs.music, Score(125));
    WriteHit(1000);
  }
  void TearDown() override { fs::remove_all(dir); }

  void WriteHit(int16_t level) {
    std::vector<int16_t> frames(2000, level);
    std::string error;
    ASSERT_TRUE(WriteWav(dir + "/hit.wav", 8363, frames.data(), 1000, &error)) << error;
  }

  PreviewBuild Rebuild(const PreviewBuild& last, const std::set<std::string>& changed) {
    return BuildPreview(inputs, changed, last.song, MusicFilesOf(inputs, last));
  }

  std::string dir;
  PreviewInputs inputs;
};

TEST_F(ShowBuilderTest, TheMusicIsRebuiltOnlyWhenOneOfItsFilesChangesAndPositionsFollowIt) {
  const PreviewBuild first = BuildPreview(inputs, {}, nullptr, {});
  ASSERT_TRUE(first.ok) << first.firstMessage;
  ASSERT_TRUE(first.song);
  EXPECT_TRUE(first.songChanged);
  for (const char* name : {"/show.yaml", "/music.score", "/hit.wav"})
    EXPECT_NE(std::find(first.filesRead.begin(), first.filesRead.end(), dir + name), first.filesRead.end()) << name;

  const PreviewBuild showOnly = Rebuild(first, {dir + "/show.yaml"});
  ASSERT_TRUE(showOnly.ok) << showOnly.firstMessage;
  EXPECT_EQ(showOnly.song, first.song);
  EXPECT_EQ(showOnly.blob, first.blob);

  WriteHit(-3000);
  const PreviewBuild sample = Rebuild(showOnly, {dir + "/hit.wav"});
  ASSERT_TRUE(sample.ok) << sample.firstMessage;
  EXPECT_NE(sample.song, first.song);
  EXPECT_NE(*sample.song->module, *first.song->module);

  // A faster tempo moves "0:4" to an earlier clock value: the production is compiled again with it.
  WriteText(inputs.music, Score(250));
  const PreviewBuild tempo = Rebuild(sample, {dir + "/music.score"});
  ASSERT_TRUE(tempo.ok) << tempo.firstMessage;
  EXPECT_LT(*tempo.song->clock.TimeAt({0, 4, 0}, nullptr), *first.song->clock.TimeAt({0, 4, 0}, nullptr));
  EXPECT_NE(tempo.blob, first.blob);
}

TEST_F(ShowBuilderTest, FaultsGiveTheFirstMessageAndKeepWatchingWhatWasRead) {
  const PreviewBuild first = BuildPreview(inputs, {}, nullptr, {});
  ASSERT_TRUE(first.ok) << first.firstMessage;

  WriteText(inputs.show, std::string(kShow) + "  - {kind: rect, start: 0, end: 10, colour: [1, 2, 3]}\n");
  const PreviewBuild broken = Rebuild(first, {inputs.show});
  EXPECT_FALSE(broken.ok);
  EXPECT_EQ(broken.firstMessage.rfind(inputs.show + ":3:", 0), 0u) << broken.firstMessage;
  EXPECT_NE(broken.firstMessage.find("error"), std::string::npos) << broken.firstMessage;

  // Every message of a failed build is kept for the bar, in source order.
  WriteText(inputs.show, std::string(kShow) + "  - {kind: rect, start: 0, end: 10, colour: [1, 2, 3]}\n" +
                             "  - {kind: flash, start: 0, end: 10}\n");
  const PreviewBuild twice = Rebuild(first, {inputs.show});
  EXPECT_FALSE(twice.ok);
  ASSERT_EQ(twice.messages.size(), 2u);
  EXPECT_EQ(twice.messages[0], twice.firstMessage);
  EXPECT_NE(twice.messages[1].find("unknown timeline kind 'flash'"), std::string::npos) << twice.messages[1];

  // A sample that is missing: the score's own line and column, and the sample's path is watched so
  // that making it again is seen.
  fs::remove(dir + "/hit.wav");
  const PreviewBuild missing = Rebuild(first, {dir + "/hit.wav"});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.firstMessage.rfind(inputs.music + ":7:", 0), 0u) << missing.firstMessage;
  for (const char* name : {"/show.yaml", "/music.score", "/hit.wav"})
    EXPECT_NE(std::find(missing.filesRead.begin(), missing.filesRead.end(), dir + name), missing.filesRead.end())
        << name;

  fs::remove(inputs.show);
  WriteHit(1000);
  const PreviewBuild gone = BuildPreview(inputs, {inputs.show}, first.song, MusicFilesOf(inputs, first));
  EXPECT_FALSE(gone.ok);
  EXPECT_EQ(gone.firstMessage.rfind(inputs.show + ": ", 0), 0u) << gone.firstMessage;
}

}  // namespace
}  // namespace vantoris::preview
