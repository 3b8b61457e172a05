// An exported program of a show of one's own, under the X server: its window carries the
// production's title, it shows the author's pictures at their clock values (compared with `frames`),
// its timeline restarts at the production's loop length and it ends by itself at its end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "io/png_file.h"
#include "support/child_process.h"
#include "support/short_show_fixture.h"
#include "support/test_paths.h"
#include "support/x_window.h"

namespace vantoris::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The picture `frames` renders at a clock value, as RGB rows.
std::vector<uint8_t> FramesPicture(const std::string& dir, int clockMs) {
  const std::string out = dir + "/frames";
  const std::string command = ToolPath() + " frames --size 320x240 --production " + dir + "/short.yaml --at " +
                              std::to_string(clockMs) + " --out " + out + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%06d.png", clockMs);
  PngImage png;
  std::string error;
  EXPECT_TRUE(ReadPng(out + name, &png, &error)) << error;
  std::vector<uint8_t> rgb;
  for (size_t i = 0; i + 3 < png.rgba.size(); i += 4) rgb.insert(rgb.end(), {png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]});
  return rgb;
}

TEST(ExportedShowOnXTest, ShowsTheAuthorsFramesAtTheirClockRestartsAtItsLoopAndEndsAtItsEnd) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (./test runs these under Xvfb)";
  if (RunCommand("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  const std::string dir = MakeTempDir("exported-show");
  WriteText(dir + "/short.yaml", ShortShowSource());
  const std::string program = dir + "/short";
  ASSERT_EQ(std::system((ToolPath() + " export " + dir + "/short.yaml -o " + program + " 2>/dev/null").c_str()), 0);

  // Without a sound device the clock is the silent device's: real time from the start of the music.
  ChildOptions options;
  options.setEnvironment = {{"SDL_AUDIODRIVER", "dummy"}};
  const Clock::time_point started = Clock::now();
  std::unique_ptr<ChildProcess> show = ChildProcess::Start({program, "-windowed", "-m0"}, options);
  ASSERT_TRUE(show);
  unsigned long window = 0;
  const std::string search = "timeout 5 xdotool search --all --onlyvisible --pid " + std::to_string(show->pid()) +
                             " --name '^Short show$' 2>/dev/null";
  while (!window && show->Running() && Clock::now() - started < std::chrono::seconds(10)) {
    const std::string found = RunCommand(search);
    if (!found.empty()) window = std::stoul(found);
    else std::this_thread::sleep_for(milliseconds(50));
  }
  ASSERT_NE(window, 0u) << "no window captioned with the production's title";
  const Clock::time_point shown = Clock::now();

  // Red for the first 4 s of the loop, green for the next 4, red again once it restarts at 8 s:
  // each picture taken in the middle of a stretch, so that start-up's second does not matter.
  const struct {
    int afterMs;  // after the window appeared
    int clockMs;  // a clock value of the same stretch, for `frames`
  } moments[] = {{2000, 2000}, {6000, 6000}, {10000, 10000}};
  for (const auto& m : moments) {
    SCOPED_TRACE(m.clockMs);
    std::this_thread::sleep_until(shown + milliseconds(m.afterMs));
    WindowPicture picture;
    std::string error;
    ASSERT_TRUE(CaptureWindow(window, &picture, &error)) << error;
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 240);
    EXPECT_TRUE(picture.rgb == FramesPicture(dir, m.clockMs));
  }

  // It ends by itself once its clock reaches 12 s, long before the default 89.29 s.
  const ChildResult result = show->Wait(std::chrono::seconds(8));
  const double ranSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_FALSE(result.timedOut) << "still running after " << ranSeconds << " s";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_GE(ranSeconds, kShortEndMs / 1000.0);
  EXPECT_LT(ranSeconds, kShortEndMs / 1000.0 + 5);
}

}  // namespace
}  // namespace vantoris::test
