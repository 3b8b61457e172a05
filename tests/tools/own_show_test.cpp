// A show of one's own through the tools: its length followed by video, frames and wav; the source
// and the score read by every tool as the compiled blob and module are; files of the wrong kind
// named; an exported program carrying exactly what the show embeds; `new` giving a show that
// compiles cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/short_show_fixture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"

namespace vantoris::test {
namespace {

namespace fs = std::filesystem;

class OwnShowTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    WriteText(dir_ + "/short.yaml", ShortShowSource());
  }
  void TearDown() override { fs::remove_all(dir_); }

  ToolRun Tool(const std::string& arguments) { return RunTool(dir_, arguments); }

  std::string dir_;
};

// The clock of every frame in a --frames-dir folder, in frame order.
std::vector<int> FrameClocks(const std::string& clocksFile) {
  std::istringstream lines(ReadText(clocksFile));
  std::string heading;
  std::getline(lines, heading);
  std::vector<int> clocks;
  for (long long frame, real, clock; lines >> frame >> real >> clock;) clocks.push_back(static_cast<int>(clock));
  return clocks;
}

TEST_F(OwnShowTest, VideoFramesAndWavFollowTheProductionsLoopAndEnd) {
  const ToolRun check = Tool("check short.yaml");
  ASSERT_EQ(check.status, 0) << check.err;
  EXPECT_NE(check.out.find("loop 8000 ms, end 12000 ms"), std::string::npos) << check.out;

  // The run ends with the first frame whose clock reaches the end.
  const ToolRun video = Tool("video --size 32x24 --production short.yaml --frames-dir run");
  ASSERT_EQ(video.status, 0) << video.err;
  const std::vector<int> clocks = FrameClocks(dir_ + "/run/clocks.txt");
  ASSERT_GE(clocks.size(), 2u);
  EXPECT_GE(clocks.back(), kShortEndMs);
  EXPECT_LT(clocks[clocks.size() - 2], kShortEndMs);
  // Every picture is red or green: the timeline restarts at 8 s, with no black stretch after it.
  const std::string red = ReadText(dir_ + "/run/frame_000000.png");
  int reds = 0, greens = 0;
  for (size_t i = 0; i < clocks.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/run/frame_%06zu.png", i);
    const bool isRed = ReadText(dir_ + name) == red;
    const bool wantRed = clocks[i] % kShortLoopMs < 4000;
    EXPECT_EQ(isRed, wantRed) << "frame " << i << " at clock " << clocks[i];
    (isRed ? reds : greens) += 1;
  }
  EXPECT_GT(reds, 0);
  EXPECT_GT(greens, 0);

  // frames: after the loop the pictures of its start again, and the end's picture is the loop's.
  const ToolRun frames = Tool("frames --size 32x24 --production short.yaml --at 1000,9000,6000,12000,4000 --out f");
  ASSERT_EQ(frames.status, 0) << frames.err;
  EXPECT_TRUE(ReadText(dir_ + "/f/frame_009000.png") == ReadText(dir_ + "/f/frame_001000.png"));
  EXPECT_TRUE(ReadText(dir_ + "/f/frame_012000.png") == ReadText(dir_ + "/f/frame_004000.png"));
  EXPECT_TRUE(ReadText(dir_ + "/f/frame_006000.png") == ReadText(dir_ + "/f/frame_004000.png"));
  EXPECT_TRUE(ReadText(dir_ + "/f/frame_001000.png") != ReadText(dir_ + "/f/frame_004000.png"));

  // wav lasts as long as the production's run (at 60 fps): its sound track, sample for sample.
  const ToolRun wav = Tool("wav --production short.yaml --out short.wav");
  ASSERT_EQ(wav.status, 0) << wav.err;
  EXPECT_TRUE(ReadText(dir_ + "/short.wav") == ReadText(dir_ + "/run/sound.wav"));
}

TEST_F(OwnShowTest, ToolsReadTheSourceAndTheScoreAsTheyReadTheCompiledFiles) {
  const std::string show = SourceDir() + "/src/data/show.yaml", score = SourceDir() + "/src/data/music.score";
  ASSERT_EQ(Tool("compose " + score + " -o music.xm").status, 0);
  ASSERT_EQ(Tool("compile " + show + " --module music.xm -o show.bin").status, 0);
  EXPECT_TRUE(ReadText(dir_ + "/show.bin") == ReadText(BinaryDir() + "/data/show.bin"));

  const std::string at = " --size 64x48 --at 1000,2:0,20000,61000 --out ";
  const ToolRun fromSource = Tool("frames --production " + show + " --module " + score + at + "source");
  const ToolRun fromBlob = Tool("frames --production show.bin --module music.xm" + at + "blob");
  ASSERT_EQ(fromSource.status, 0) << fromSource.err;
  ASSERT_EQ(fromBlob.status, 0) << fromBlob.err;
  size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(dir_ + "/blob")) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_TRUE(ReadText(entry.path().string()) == ReadText(dir_ + "/source/" + entry.path().filename().string()));
    ++pictures;
  }
  EXPECT_EQ(pictures, 4u);

  const std::string window = " --size 32x24 --fps 20 --from 2:0 --to 2:16 --frames-dir ";
  ASSERT_EQ(Tool("video --production " + show + " --module " + score + window + "vs").status, 0);
  ASSERT_EQ(Tool("video --production show.bin --module music.xm" + window + "vb").status, 0);
  for (const auto& entry : fs::directory_iterator(dir_ + "/vb"))
    EXPECT_TRUE(ReadText(entry.path().string()) == ReadText(dir_ + "/vs/" + entry.path().filename().string()))
        << entry.path().filename();

  // obj's meshes (after the line naming the input) and check's verdict.
  auto withoutFirstLine = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
  ASSERT_EQ(Tool("obj " + show + " --out source.obj").status, 0);
  ASSERT_EQ(Tool("obj show.bin --out blob.obj").status, 0);
  EXPECT_EQ(withoutFirstLine(ReadText(dir_ + "/source.obj")), withoutFirstLine(ReadText(dir_ + "/blob.obj")));
  const ToolRun checkSource = Tool("check " + show + " --score " + score), checkBlob = Tool("check show.bin");
  ASSERT_EQ(checkSource.status, 0) << checkSource.out;
  ASSERT_EQ(checkBlob.status, 0) << checkBlob.out;
  // The summary after the file's name and kind, and the work line after the file's name.
  auto afterNames = [](const std::string& out) {
    const size_t second = out.find('\n') + 1;
    return out.substr(out.find(" of "), second - out.find(" of ")) + out.substr(out.find(": ", second));
  };
  EXPECT_EQ(afterNames(checkSource.out), afterNames(checkBlob.out));
  const ToolRun checkScore = Tool("check " + score), checkModule = Tool("check music.xm");
  EXPECT_EQ(checkScore.out.substr(checkScore.out.find(": ")), checkModule.out.substr(checkModule.out.find(": ")));
}

TEST_F(OwnShowTest, AFileOfTheWrongKindIsNamedForWhatItIs) {
  const std::string show = SourceDir() + "/src/data/show.yaml", score = SourceDir() + "/src/data/music.score";
  ASSERT_EQ(Tool("compose " + score + " -o music.xm").status, 0);
  const struct {
    std::string arguments;
    const char* says;
  } cases[] = {
      {"frames --at 0 --out f --production " + score, "this is a score"},
      {"frames --at 0 --out f --production music.xm", "this is an XM module"},
      {"video --frames-dir v --module " + show, "this is a YAML source"},
      {"obj music.xm --out x.obj", "this is an XM module"},
      {"wav " + show + " --out x.wav", "this is a YAML source"},
      {"export " + score + " -o program", "this is a score"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = Tool(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir_ + "/x.obj") || fs::exists(dir_ + "/x.wav") || fs::exists(dir_ + "/program"));
}

TEST_F(OwnShowTest, XmInfoShowsTheFadeoutTheFileStores) {
  for (int fadeout : {1, 800, 4095}) {
    SCOPED_TRACE(fadeout);
    WriteText(dir_ + "/f.score", "channels 1\ninstrument 01 \"i\"\n  fadeout " + std::to_string(fadeout) +
                                     "\n  sample \"s\"\n    osc sine\n    length 50\npattern p rows 1\n"
                                     "00 | C-4 01 .. ...\norder p\n");
    ASSERT_EQ(Tool("compose f.score -o f.xm").status, 0);
    const ToolRun info = Tool("xm-info f.xm");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("fadeout " + std::to_string(fadeout) + ","), std::string::npos) << info.out;
  }
}

// The exported program is the player followed by the production and module, exactly as the show
// embeds them for its own source, and a trailer with their sizes.
TEST_F(OwnShowTest, ExportOfTheShowsOwnSourceCarriesWhatTheShowEmbeds) {
  const ToolRun run = Tool("export " + SourceDir() + "/src/data/show.yaml --score " + SourceDir() +
                           "/src/data/music.score -o program");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string program = ReadText(dir_ + "/program"), player = ReadText(BinaryDir() + "/vantoris-player");
  const std::string blob = ReadText(BinaryDir() + "/data/show.bin"), module = ReadText(BinaryDir() + "/data/music.xm");
  ASSERT_EQ(program.size(), player.size() + blob.size() + module.size() + 16);
  EXPECT_TRUE(program.substr(0, player.size()) == player);
  EXPECT_TRUE(program.substr(player.size(), blob.size()) == blob);
  EXPECT_TRUE(program.substr(player.size() + blob.size(), module.size()) == module);
  EXPECT_EQ(program.substr(program.size() - 8), "VANTSHOW");
  EXPECT_TRUE((fs::status(dir_ + "/program").permissions() & fs::perms::owner_exec) != fs::perms::none);
  // It runs: its version line, with no title of its own.
  const ToolRun version = RunTool(dir_, "--version", "", dir_ + "/program");
  EXPECT_EQ(version.out, "vantoris " VANTORIS_VERSION "\n");
}

TEST_F(OwnShowTest, NewWritesAShowThatCompilesWithoutWarningsAndExports) {
  const ToolRun made = Tool("new mine");
  ASSERT_EQ(made.status, 0) << made.err;
  const ToolRun compiled = Tool("compile mine/show.yaml --score mine/music.score --strict -o mine/show.bin");
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  const ToolRun checked = Tool("check mine/show.bin");
  EXPECT_NE(checked.out.find("loop 20000 ms, end 20000 ms"), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find("warning"), std::string::npos) << checked.out;
  const ToolRun exported = Tool("export mine/show.yaml --score mine/music.score -o mine/program");
  ASSERT_EQ(exported.status, 0) << exported.err;
  const ToolRun version = RunTool(dir_, "--version", "", dir_ + "/mine/program");
  EXPECT_EQ(version.out, "My show (vantoris " VANTORIS_VERSION ")\n");
  // A second `new` into the same folder changes nothing the author may have edited.
  WriteText(dir_ + "/mine/show.yaml", "edited");
  const ToolRun again = Tool("new mine");
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
  EXPECT_EQ(ReadText(dir_ + "/mine/show.yaml"), "edited");
}

}  // namespace
}  // namespace vantoris::test
