#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/mount.h>

#include "authoring/music_clock.h"
#include "data/embedded.h"
#include "support/xm_builder.h"
#include "io/png_file.h"
#include "support/production_fixtures.h"
#include "support/test_paths.h"
#include "video/show_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;
using test::ReadText;

struct Outcome {
  int status;
  std::string out, err;
};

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

// The show's own run at 60 fps and the frames whose clock lies in [fromMs, toMs), which is what
// --from and --to select.
const ShowRun& OwnRun() {
  static const ShowRun run = [] {
    ShowRun r;
    std::string error;
    EXPECT_TRUE(RenderShowRun(musicModule.data, musicModule.size, 60, kVideoSampleRate, &r, &error)) << error;
    return r;
  }();
  return run;
}
FrameWindow ClockWindow(int fromMs, int toMs) { return FramesInClockWindow(OwnRun(), fromMs, toMs); }

int LineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// A silent module at 126 BPM, speed 6: every tick is 875 frames at 44100 Hz.
std::vector<uint8_t> Module126Bpm() {
  test::XmLayout layout;
  layout.bpm = 126;
  layout.speed = 6;
  return test::BuildXm(layout);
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
      if (name != "sweep.bin" && name != "junk.bin" && name != "empty" && name != "broken" && name != "lying" &&
          name != "garbage" && name != "m126.xm")
        names.push_back(name);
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
  // The frames whose clock is below 2000 ms: the clock runs about 5 % slower than real time.
  const FrameWindow window = ClockWindow(0, 2000);
  EXPECT_EQ(window.first, 0);
  EXPECT_NEAR(std::stod(p.substr(d + 9)), static_cast<double>(window.count()) / 60, 1.0 / 60) << p;
}

TEST_F(VideoCommandTest, FramesAreThePicturesAtTheClockTheLiveLoopReads) {
  const std::string frames = dir_ + "/frames";
  const Outcome run = Tool(dir_, "video --size 320x240 --from 1000 --to 1100 --production " + production_ +
                                 " --frames-dir " + frames);
  ASSERT_EQ(run.status, 0) << run.err;

  const ShowRun& show = OwnRun();
  std::string error;
  // The frames whose clock lies in [1000, 1100) ms; each must be `frames` at that frame's clock.
  const FrameWindow window = ClockWindow(1000, 1100);
  const int first = static_cast<int>(window.first), last = static_cast<int>(window.end) - 1;
  ASSERT_GE(window.count(), 5);
  EXPECT_LT(show.clockMs[first - 1], 1000);
  EXPECT_GE(show.clockMs[last + 1], 1100);
  std::string at;
  for (int frame = first; frame <= last; ++frame) {
    if (!at.empty()) at += ',';
    at += std::to_string(show.clockMs[frame]);
  }
  const Outcome reference = Tool(dir_, "frames --size 320x240 --production " + production_ + " --at " + at +
                                       " --out " + dir_ + "/reference");
  ASSERT_EQ(reference.status, 0) << reference.err;
  for (int frame = first; frame <= last; ++frame) {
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
  PngImage firstPicture, lastPicture;
  ASSERT_TRUE(ReadPng(frames + "/frame_" + std::string(6 - std::to_string(first).size(), '0') + std::to_string(first) + ".png",
                      &firstPicture, &error));
  ASSERT_TRUE(ReadPng(frames + "/frame_" + std::string(6 - std::to_string(last).size(), '0') + std::to_string(last) + ".png",
                      &lastPicture, &error));
  EXPECT_NE(firstPicture.rgba, lastPicture.rgba);

  // The folder says which moment and clock each picture shows.
  std::string clocks = "# frame real_time_ms clock_ms\n";
  for (int frame = first; frame <= last; ++frame)
    clocks += std::to_string(frame) + " " + std::to_string(frame * 1000 / 60) + " " + std::to_string(show.clockMs[frame]) + "\n";
  EXPECT_EQ(ReadText(frames + "/clocks.txt"), clocks);

  // The sound of those frames, as the device plays it.
  const std::string wav = ReadText(frames + "/sound.wav");
  const size_t from = static_cast<size_t>(AudioFrameOfVideoFrame(first, 60, kVideoSampleRate)) * 2;
  const size_t to = static_cast<size_t>(AudioFrameOfVideoFrame(last + 1, 60, kVideoSampleRate)) * 2;
  ASSERT_EQ(wav.size(), 44 + (to - from) * 2);
  EXPECT_EQ(0, std::memcmp(wav.data() + 44, show.sound.data() + from, (to - from) * 2));
}

// The clocks worked by hand from the block records of a 126 BPM song (875-frame ticks, 884-frame
// blocks): blocks 0 to 5 record 19, 38, 57, 76, 96 and 115 ms. At 60 fps frame i lies at audio
// frame 735 i. By the block clock it shows the record of the block being played plus the live
// loop's 20 ms lead; smooth, the time between the records before and after, by how far into the
// block the frame lies, plus the same lead.
TEST_F(VideoCommandTest, FrameClocksAreTheBlockRecordsPlusTheLead) {
  const std::string module = dir_ + "/m126.xm";
  const std::vector<uint8_t> bytes = Module126Bpm();
  std::ofstream(module, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  struct Case {
    const char* option;
    std::vector<int> clocks;  // frames 0 to 7
  } cases[] = {
      {"", {39, 39, 58, 77, 96, 116, 116, 135}},
      {" --smooth", {20, 35, 51, 67, 83, 99, 115, 131}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    const std::string frames = dir_ + "/frames";
    // Frame 7's clock (135 or 131 ms) is below 136 and frame 8's is not.
    const Outcome run = Tool(dir_, "video --size 320x240 --to 136 --module " + module + " --production " + production_ +
                                       " --frames-dir " + frames + c.option);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = "# frame real_time_ms clock_ms\n", at;
    for (int frame = 0; frame < 8; ++frame) {
      expected += std::to_string(frame) + " " + std::to_string(frame * 1000 / 60) + " " +
                  std::to_string(c.clocks[frame]) + "\n";
      at += (at.empty() ? "" : ",") + std::to_string(c.clocks[frame]);
    }
    EXPECT_EQ(ReadText(frames + "/clocks.txt"), expected);
    // And each picture is the show at that clock.
    const Outcome reference = Tool(dir_, "frames --size 320x240 --production " + production_ + " --at " + at +
                                             " --out " + dir_ + "/reference");
    ASSERT_EQ(reference.status, 0) << reference.err;
    for (int frame = 0; frame < 8; ++frame) {
      SCOPED_TRACE(frame);
      char videoName[32], referenceName[32];
      std::snprintf(videoName, sizeof videoName, "/frame_%06d.png", frame);
      std::snprintf(referenceName, sizeof referenceName, "/frame_%06d.png", c.clocks[frame]);
      PngImage video, picture;
      std::string error;
      ASSERT_TRUE(ReadPng(frames + videoName, &video, &error)) << error;
      ASSERT_TRUE(ReadPng(dir_ + "/reference" + referenceName, &picture, &error)) << error;
      EXPECT_EQ(video.rgba, picture.rgba);
    }
    fs::remove_all(frames);
    fs::remove_all(dir_ + "/reference");
  }
}

// A window written as musical positions is the window of their clock values: the same frames as in
// milliseconds, each with a clock inside it, and no frame of the run left out at either edge.
TEST_F(VideoCommandTest, AWindowInMusicalPositionsIsTheFramesWhoseClockLiesInIt) {
  MusicClock clock;
  std::string error;
  ASSERT_TRUE(clock.Build(musicModule.data, musicModule.size, &error)) << error;
  const std::optional<int> from = clock.TimeAt({2, 0, 0}, &error), to = clock.TimeAt({2, 16, 0}, &error);
  ASSERT_TRUE(from && to) << error;
  const Outcome music = Tool(dir_, "video --size 64x48 --from 2:0 --to 2:16 --frames-dir " + dir_ + "/music");
  ASSERT_EQ(music.status, 0) << music.err;
  const Outcome ms = Tool(dir_, "video --size 64x48 --from " + std::to_string(*from) + " --to " + std::to_string(*to) +
                                    " --frames-dir " + dir_ + "/ms");
  ASSERT_EQ(ms.status, 0) << ms.err;
  const std::string clocks = ReadText(dir_ + "/music/clocks.txt");
  EXPECT_EQ(clocks, ReadText(dir_ + "/ms/clocks.txt"));
  const FrameWindow window = ClockWindow(*from, *to);
  ASSERT_GT(window.count(), 0);
  EXPECT_LT(OwnRun().clockMs[window.first - 1], *from);
  EXPECT_GE(OwnRun().clockMs[window.end], *to);
  std::istringstream lines(clocks);
  std::string line;
  std::getline(lines, line);  // the heading
  int64_t frames = 0;
  for (long long frame, real, at; lines >> frame >> real >> at; ++frames) {
    EXPECT_EQ(frame, window.first + frames);
    EXPECT_GE(at, *from);
    EXPECT_LT(at, *to);
    EXPECT_EQ(ReadText(dir_ + "/music/frame_" + std::string(6 - std::to_string(frame).size(), '0') + std::to_string(frame) + ".png"),
              ReadText(dir_ + "/ms/frame_" + std::string(6 - std::to_string(frame).size(), '0') + std::to_string(frame) + ".png"));
  }
  EXPECT_EQ(frames, window.count());
}

// A window drawn in three pieces side by side gives the serial render's frames byte for byte, and
// the same sound, on the show's own content: scenes, captures and distortions.
TEST_F(VideoCommandTest, ThreePiecesGiveTheFramesAndSoundOfOne) {
  const std::string window = " --size 96x72 --from 13500 --to 17000";
  const Outcome one = Tool(dir_, "video" + window + " --jobs 1 --frames-dir " + dir_ + "/one");
  ASSERT_EQ(one.status, 0) << one.err;
  const Outcome three = Tool(dir_, "video" + window + " --jobs 3 --frames-dir " + dir_ + "/three");
  ASSERT_EQ(three.status, 0) << three.err;
  EXPECT_NE(three.err.find("3 pieces"), std::string::npos) << three.err;
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_ + "/one")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(dir_ + "/three/" + name));
    EXPECT_EQ(ReadText(entry.path().string()), ReadText(dir_ + "/three/" + name));
    ++files;
  }
  EXPECT_EQ(files, static_cast<size_t>(ClockWindow(13500, 17000).count()) + 2);  // the frames, sound.wav and clocks.txt
  EXPECT_EQ(files, static_cast<size_t>(std::distance(fs::directory_iterator(dir_ + "/three"), fs::directory_iterator())));
}

// Encoded in pieces and joined, the video has every frame once, at evenly spaced times, and the
// same sound as the serial render's.
TEST_F(VideoCommandTest, PiecesJoinIntoOneVideoWithoutASeam) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
  const std::string common = "video --size 64x48 --from 1000 --to 3000 --production " + production_;
  const Outcome one = Tool(dir_, common + " --jobs 1 --out " + dir_ + "/one.mp4");
  ASSERT_EQ(one.status, 0) << one.err;
  const Outcome three = Tool(dir_, common + " --jobs 3 --out " + dir_ + "/three.mp4");
  ASSERT_EQ(three.status, 0) << three.err;
  std::vector<std::string> made = Outputs(dir_);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"one.mp4", "three.mp4"}));
  for (const char* name : {"one.mp4", "three.mp4"}) {
    SCOPED_TRACE(name);
    const Outcome pts = Shell(dir_, std::string("ffprobe -v error -select_streams v:0 -show_entries packet=pts "
                                                "-of csv=p=0 ") + dir_ + "/" + name + " | sort -n");
    ASSERT_EQ(pts.status, 0) << pts.err;
    std::istringstream lines(pts.out);
    std::vector<long> times;
    for (long t; lines >> t;) times.push_back(t);
    ASSERT_EQ(times.size(), static_cast<size_t>(ClockWindow(1000, 3000).count()));
    for (size_t i = 1; i < times.size(); ++i) ASSERT_EQ(times[i] - times[i - 1], times[1] - times[0]) << i;
  }
  auto sound = [&](const std::string& name) {
    return Shell(dir_, "ffmpeg -v error -i " + dir_ + "/" + name + " -map 0:a -f s16le - | md5sum").out;
  };
  EXPECT_EQ(sound("one.mp4"), sound("three.mp4"));
}

// On a disk that fills up, the encoder may report the failed write and still exit with success:
// whatever the size of the disk, the video is either whole or not there, with one line saying why.
TEST_F(VideoCommandTest, FullDiskLeavesAWholeVideoOrNone) {
  if (!HaveProgram("ffmpeg") || !HaveProgram("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
  const std::string disk = dir_ + "/disk";
  fs::create_directories(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
  umount(disk.c_str());
  int whole = 0, refused = 0;
  for (int kib = 300; kib <= 500; kib += 20) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const std::string options = "size=" + std::to_string(kib) + "k";
    ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, options.c_str()), 0) << std::strerror(errno);
    // The first 120 frames or so (the window ends at frame 120's clock).
    const int toMs = OwnRun().clockMs[120];
    const Outcome run = Tool(dir_, "video --size 64x48 --to " + std::to_string(toMs) + " --production " + production_ +
                                       " --out " + disk + "/out.mp4");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(disk)) left.push_back(entry.path().filename().string());
    if (run.status == 0) {
      ++whole;
      EXPECT_EQ(left, std::vector<std::string>{"out.mp4"});
      const Outcome probe = Shell(dir_, "ffprobe -v error -count_packets -show_entries stream=codec_type,nb_read_packets "
                                        "-of csv=p=0 " + disk + "/out.mp4");
      EXPECT_EQ(probe.status, 0) << probe.err;
      EXPECT_NE(probe.out.find("video," + std::to_string(ClockWindow(0, toMs).count())), std::string::npos) << probe.out;
      EXPECT_NE(probe.out.find("audio,"), std::string::npos) << probe.out;
    } else {
      ++refused;
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(LineCount(run.err), 1) << run.err;
      EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
      EXPECT_TRUE(left.empty()) << left.front();
    }
    umount(disk.c_str());
  }
  // The sizes reach from too small for the sound alone to enough for everything.
  EXPECT_GT(whole, 0);
  EXPECT_GT(refused, 0);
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
  const std::string frames = std::to_string(ClockWindow(0, 500).count());
  EXPECT_NE(run.out.find("\rvideo: 100% (" + frames + "/" + frames + " frames)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("s left"), std::string::npos) << run.out;
}

TEST_F(VideoCommandTest, InterruptedRenderLeavesNoFileBehind) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string tool = test::ToolPath(), out = dir_ + "/whole.mp4";
  // In one piece, and in three drawn by processes of their own, each encoding its piece.
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::freopen("/dev/null", "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      execl(tool.c_str(), tool.c_str(), "video", "--size", "64x48", "--jobs", jobs, "--production", production_.c_str(),
            "--out", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Interrupted once an encoder is writing a temporary file.
    const std::string partial = "whole.mp4.partial-" + std::to_string(pid);
    auto encoding = [&] {
      for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(partial, 0) == 0 && name.find(".mp4", partial.size()) != std::string::npos) return true;
        if (name == partial) return true;
      }
      return false;
    };
    for (int i = 0; i < 3000 && !encoding(); ++i) usleep(10000);
    ASSERT_TRUE(encoding());
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    usleep(100000);  // an encoder left running would still be finishing its file now
    const std::vector<std::string> left = Outputs(dir_);
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

// Whether a process still runs whose command line mentions `text`.
bool SomeProcessMentions(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Read with plain read(2): a process that ends while it is read fails the read (ESRCH), which
    // the stream library would throw as an exception; such a process no longer runs anyway.
    const int fd = open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string line;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<size_t>(n));
    close(fd);
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Killed outright (no handler can run), the tool still takes its encoder with it: none goes on
// finishing a temporary, whether the video goes to a file or to standard output.
TEST_F(VideoCommandTest, AKilledRenderTakesItsEncoderWithIt) {
  if (!HaveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string tool = test::ToolPath();
  for (const std::string& out : {dir_ + "/whole.mp4", std::string("-")}) {
    SCOPED_TRACE(out);
    const std::string tmp = dir_ + "/tmp";
    fs::create_directories(tmp);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("TMPDIR", tmp.c_str(), 1);
      std::freopen("/dev/null", "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      execl(tool.c_str(), tool.c_str(), "video", "--size", "64x48", "--jobs", "1", "--production", production_.c_str(),
            "--out", out.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The encoder's command line names the file it writes: the temporary beside the output, or
    // one in TMPDIR for standard output.
    const std::string written = out == "-" ? tmp + "/vantoris-output-" : "whole.mp4.partial-" + std::to_string(pid);
    for (int i = 0; i < 3000 && !SomeProcessMentions(written); ++i) usleep(10000);
    ASSERT_TRUE(SomeProcessMentions(written));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    bool gone = false;
    for (int i = 0; i < 200 && !(gone = !SomeProcessMentions(written)); ++i) usleep(10000);
    EXPECT_TRUE(gone) << "an encoder lives on after the tool was killed";
    // Nor did one finish its file in the moment it had: what was written has no index.
    usleep(300000);
    const char* temporary = out == "-" ? "vantoris-output-" : ".partial-";
    for (const std::string& folder : {dir_, tmp}) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string().find(temporary) != std::string::npos) {
          EXPECT_EQ(ReadText(entry.path().string()).find("moov"), std::string::npos) << entry.path();
        }
      }
    }
    fs::remove_all(tmp);
    for (const std::string& left : Outputs(dir_)) fs::remove(dir_ + "/" + left);  // SIGKILL leaves its temporary
  }
}

TEST_F(VideoCommandTest, BadRequestsGiveOneLineAndLeaveNoFile) {
  {
    std::ofstream junk(dir_ + "/junk.bin", std::ios::binary);
    junk << "not a production";
  }
  fs::create_directories(dir_ + "/empty");
  // An encoder that refuses the job, as ffmpeg does without an H.264 encoder.
  fs::create_directories(dir_ + "/broken");
  {
    std::ofstream fake(dir_ + "/broken/ffmpeg");
    fake << "#!/bin/sh\necho \"Unknown encoder 'libx264'\" >&2\nexit 1\n";
  }
  fs::permissions(dir_ + "/broken/ffmpeg", fs::perms::owner_all);
  // Encoders that take every frame and exit with success, one after saying the write failed (as
  // ffmpeg does on a full disk), one silently, each leaving a file no player can open.
  const std::pair<const char*, const char*> liars[] = {
      {"lying", "echo \"Error writing trailer of $last: No space left on device\" >&2\n"},
      {"garbage", ""},
  };
  for (const auto& [name, says] : liars) {
    fs::create_directories(dir_ + "/" + name);
    std::ofstream fake(dir_ + "/" + name + "/ffmpeg");
    fake << "#!/bin/sh\ncat >/dev/null\nfor last; do :; done\nprintf 'not a video' >\"$last\"\n" << says << "exit 0\n";
    fake.close();
    fs::permissions(dir_ + "/" + name + "/ffmpeg", fs::perms::owner_all);
  }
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
      {"PATH=" + dir_ + "/broken:/usr/bin:/bin " + test::ToolPath() + " video" + common + " --to 1000 --out " + out, 1,
       "the video encoder failed: Unknown encoder 'libx264'"},
      {"PATH=" + dir_ + "/lying:/usr/bin:/bin " + test::ToolPath() + " video" + common + " --to 1000 --out " + out, 1,
       "No space left on device"},
      {"PATH=" + dir_ + "/garbage:/usr/bin:/bin " + test::ToolPath() + " video" + common + " --to 1000 --out " + out, 1,
       "the video encoder left a broken file"},
      {"PATH=" + dir_ + "/garbage:/usr/bin:/bin " + test::ToolPath() + " video" + common + " --to 1000 --jobs 2 --out " +
           out, 1, "the video encoder left a broken file"},
      {"video --jobs 0 --out " + out, 2, "--jobs"},
      {"video --jobs 65 --out " + out, 2, "--jobs"},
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
