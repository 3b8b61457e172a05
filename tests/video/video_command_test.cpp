#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "platform/png_file.h"
#include "support/production_fixtures.h"
#include "support/test_paths.h"
#include "video/show_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status;
  std::string out, err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `command` through the shell with its output in files of `dir`.
Outcome Shell(const std::string& dir, const std::string& command) {
  const std::string outPath = dir + "/stdout.txt", errPath = dir + "/stderr.txt";
  const int raw = std::system((command + " >" + outPath + " 2>" + errPath).c_str());
  Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(outPath), ReadText(errPath)};
  fs::remove(outPath);
  fs::remove(errPath);
  return run;
}

Outcome Tool(const std::string& dir, const std::string& arguments) { return Shell(dir, test::ToolPath() + " " + arguments); }

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

bool HaveProgram(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// A bar sweeping from left to right and brightening over the first two seconds of the timeline,
// copied into a capture and echoed small in the same frame: each 20 ms of clock changes the picture.
ProductionRecords SweepShow() {
  ProductionRecords p;
  TimelineRecord bar = test::Entry(1, 0, 199);
  bar.startRect = {0, 0, 40, 480};
  bar.endRect = {600, 0, 640, 480};
  bar.startColor = {0, 0, 0, 255};
  bar.endColor = {255, 255, 255, 255};
  bar.blendSrc = 1;
  bar.blendDst = 0;
  TimelineRecord capture = test::Entry(4, 0, 199);
  capture.startRect = capture.endRect = {0, 0, 640, 480};
  capture.textureId = 5;
  TimelineRecord echo = test::Entry(5, 0, 199);
  echo.startRect = echo.endRect = {400, 300, 640, 480};
  echo.startColor = echo.endColor = {255, 128, 64, 255};
  echo.blendSrc = 1;
  echo.blendDst = 1;
  echo.textureId = 5;
  echo.echoCount = 4;
  echo.echoSpread = 1;
  p.timeline = {bar, capture, echo};
  return p;
}

class VideoCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
    production_ = dir_ + "/sweep.bin";
    const std::vector<uint8_t> blob = test::Blob(SweepShow());
    std::ofstream(production_, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()),
                                                       static_cast<std::streamsize>(blob.size()));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Files in the test's folder other than its inputs.
  std::vector<std::string> Outputs(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "sweep.bin" && name != "junk.bin" && name != "empty") names.push_back(name);
    }
    return names;
  }

  std::string dir_, production_;
};

TEST_F(VideoCommandTest, TwoSecondsBecomeOneH264AndOneAacStreamOfThatLength) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
  const std::string out = dir_ + "/two.mp4";
  const Outcome run = Tool(dir_, "video --size 320x240 --to 2000 --production " + production_ + " --out " + out);
  ASSERT_EQ(run.status, 0) << run.err;
  // Not a terminal: no progress line, one summary.
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  EXPECT_EQ(Outputs(dir_), std::vector<std::string>{"two.mp4"});

  const Outcome probe = Shell(dir_, "ffprobe -v error -show_entries stream=codec_type,codec_name,width,height "
                                "-show_entries format=duration -of default=noprint_wrappers=1 " + out);
  ASSERT_EQ(probe.status, 0) << probe.err;
  const std::string& p = probe.out;
  EXPECT_NE(p.find("codec_name=h264\ncodec_type=video\nwidth=320\nheight=240"), std::string::npos) << p;
  EXPECT_NE(p.find("codec_name=aac\ncodec_type=audio"), std::string::npos) << p;
  size_t streams = 0;
  for (size_t at = p.find("codec_type="); at != std::string::npos; at = p.find("codec_type=", at + 1)) ++streams;
  EXPECT_EQ(streams, 2u) << p;
  const size_t d = p.find("duration=");
  ASSERT_NE(d, std::string::npos) << p;
  EXPECT_NEAR(std::stod(p.substr(d + 9)), 2.0, 1.0 / 60) << p;
}

TEST_F(VideoCommandTest, FramesAreThePicturesAtTheClockTheLiveLoopReads) {
  const std::string frames = dir_ + "/frames";
  const Outcome run = Tool(dir_, "video --size 320x240 --from 1000 --to 1100 --production " + production_ +
                                 " --frames-dir " + frames);
  ASSERT_EQ(run.status, 0) << run.err;

  ShowRun show;
  std::string error;
  ASSERT_TRUE(RenderShowRun(musicModule.data, musicModule.size, 60, kVideoSampleRate, &show, &error)) << error;
  // Frames 60 to 65 lie in [1000, 1100) ms; each must be `frames` at that frame's clock.
  std::string at;
  for (int frame = 60; frame <= 65; ++frame) {
    if (!at.empty()) at += ',';
    at += std::to_string(show.clockMs[frame]);
  }
  const Outcome reference = Tool(dir_, "frames --size 320x240 --production " + production_ + " --at " + at +
                                       " --out " + dir_ + "/reference");
  ASSERT_EQ(reference.status, 0) << reference.err;
  for (int frame = 60; frame <= 65; ++frame) {
    SCOPED_TRACE(frame);
    char videoName[32], referenceName[32];
    std::snprintf(videoName, sizeof videoName, "/frame_%06d.png", frame);
    std::snprintf(referenceName, sizeof referenceName, "/frame_%06d.png", show.clockMs[frame]);
    PngImage video, expected;
    ASSERT_TRUE(ReadPng(frames + videoName, &video, &error)) << error;
    ASSERT_TRUE(ReadPng(dir_ + "/reference" + referenceName, &expected, &error)) << error;
    EXPECT_EQ(video.rgba, expected.rgba);
  }
  // The sweep moves with the clock, so a frame a block off would not match.
  PngImage first, last;
  ASSERT_TRUE(ReadPng(frames + "/frame_000060.png", &first, &error));
  ASSERT_TRUE(ReadPng(frames + "/frame_000065.png", &last, &error));
  EXPECT_NE(first.rgba, last.rgba);

  // The sound of those six frames, as the device plays it.
  const std::string wav = ReadText(frames + "/sound.wav");
  const size_t from = static_cast<size_t>(AudioFrameOfVideoFrame(60, 60, kVideoSampleRate)) * 2;
  const size_t to = static_cast<size_t>(AudioFrameOfVideoFrame(66, 60, kVideoSampleRate)) * 2;
  ASSERT_EQ(wav.size(), 44 + (to - from) * 2);
  EXPECT_EQ(0, std::memcmp(wav.data() + 44, show.sound.data() + from, (to - from) * 2));
}

TEST_F(VideoCommandTest, ShowWavLastsAsLongAsTheShowVideo) {
  const Outcome run = Tool(dir_, "wav --out " + dir_ + "/show.wav");
  ASSERT_EQ(run.status, 0) << run.err;
  ShowRun show;
  std::string error;
  ASSERT_TRUE(RenderShowRun(musicModule.data, musicModule.size, 60, kVideoSampleRate, &show, &error)) << error;
  EXPECT_EQ(fs::file_size(dir_ + "/show.wav"), 44 + show.sound.size() * 2);
}

TEST_F(VideoCommandTest, ProgressLineOnATerminal) {
  if (!HaveProgram("script")) GTEST_SKIP() << "script (util-linux) is not installed";
  const Outcome run = Shell(dir_, "script -qec '" + test::ToolPath() + " video --size 64x48 --to 500 --production " +
                                  production_ + " --frames-dir " + dir_ + "/frames' /dev/null");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\rvideo: 100% (30/30 frames)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("s left"), std::string::npos) << run.out;
}

TEST_F(VideoCommandTest, BadRequestsGiveOneLineAndLeaveNoFile) {
  {
    std::ofstream junk(dir_ + "/junk.bin", std::ios::binary);
    junk << "not a production";
  }
  fs::create_directories(dir_ + "/empty");
  const std::string out = dir_ + "/out.mp4";
  const std::string common = " --size 64x48 --production " + production_;
  struct Case {
    std::string command;
    int status;
    std::string says;
  } cases[] = {
      {"video --size 321x240 --out " + out, 2, "even sides"},
      {"video --size 4098x4096 --out " + out, 2, "4096"},
      {"video --size 0x0 --out " + out, 2, "even sides"},
      {"video --size big --out " + out, 2, "'big'"},
      {"video --fps 0 --out " + out, 2, "--fps"},
      {"video --fps 60.5 --out " + out, 2, "--fps"},
      {"video --from -5 --out " + out, 2, "'-5'"},
      {"video --from 500 --to 500 --out " + out, 2, "not after"},
      {"video --frobnicate --out " + out, 2, "--frobnicate"},
      {"video --out", 2, "needs a value"},
      {"video --out " + out + " --frames-dir " + dir_ + "/frames", 2, "exclude each other"},
      {"video" + common + " --from 200000 --out " + out, 1, "outside the show"},
      {"video" + common + " --from 1000 --to 999999 --out " + out, 1, "outside the show"},
      {"video" + common + " --out " + dir_ + "/absent/out.mp4", 1, "is not a folder"},
      {"video" + common + " --out " + dir_ + "/empty", 1, "is a folder"},
      {"video" + common + " --out /proc/vantoris-video-test.mp4", 1, "cannot write"},
      {"PATH=" + dir_ + "/empty " + test::ToolPath() + " video" + common + " --out " + out, 1, "ffmpeg"},
      {"video --size 64x48 --production " + dir_ + "/junk.bin --out " + out, 1, "junk.bin: error:"},
      {"video" + common + " --module " + dir_ + "/junk.bin --out " + out, 1, "junk.bin"},
      {"video" + common + " --module " + dir_ + "/absent.xm --frames-dir " + dir_ + "/frames", 1, "absent.xm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const bool raw = c.command.rfind("PATH=", 0) == 0;
    const Outcome run = raw ? Shell(dir_, c.command) : Tool(dir_, c.command);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(Outputs(dir_).empty() || Outputs(dir_) == std::vector<std::string>{"frames"});
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(dir_ + "/frames");
  }
  EXPECT_TRUE(fs::is_empty(dir_ + "/empty"));
}

}  // namespace
}  // namespace vantoris
