// The real show program: its informational options, its one-line failure without a display, and
// under an X server its window, Escape and the close button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/test_paths.h"
#include "support/x_window.h"

namespace vantoris::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Black everywhere, except perhaps the loading bar: a white run from the left edge of row 510 (of 600).
bool IsClearedOrLoadingBar(const WindowPicture& picture) {
  const int barRow = picture.height * 510 / 600;
  for (int y = 0; y < picture.height; ++y) {
    bool inBar = y == barRow;
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* pixel = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
      const bool white = pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
      const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
      if (inBar && white) continue;
      inBar = false;
      if (!black) return false;
    }
  }
  return true;
}

int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(ShowE2eTest, HelpAndVersionPrintAndExitZero) {
  auto help = ChildProcess::Start({ShowPath(), "--help"});
  ASSERT_NE(help, nullptr);
  ChildResult result = help->Wait(seconds(5));
  EXPECT_EQ(result.exitStatus, 0);
  for (const char* option : {"-m0", "-m2", "-m3", "-windowed", "--version"})
    EXPECT_NE(result.output.find(option), std::string::npos) << option;

  auto version = ChildProcess::Start({ShowPath(), "-m2", "--version"});
  ASSERT_NE(version, nullptr);
  result = version->Wait(seconds(5));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, std::string("vantoris ") + VANTORIS_VERSION + "\n");
}

// Without a display, or with one that cannot be opened, one line that names what was tried.
TEST(ShowE2eTest, WithoutADisplayPrintsOneClearLineAndExitsOne) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> environment;
    const char* named;
  };
  for (const Case& c : {Case{{}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
                        Case{{{"DISPLAY", ":99999"}}, "X display :99999"},
                        Case{{{"WAYLAND_DISPLAY", "vantoris-no-such-wayland"}}, "Wayland display vantoris-no-such-wayland"}}) {
    ChildOptions options;
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    options.setEnvironment = c.environment;
    auto show = ChildProcess::Start({ShowPath(), "-windowed"}, options);
    ASSERT_NE(show, nullptr);
    const ChildResult result = show->Wait(seconds(10));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(CountLines(result.errors), 1) << result.errors;
    EXPECT_EQ(result.errors.rfind("vantoris: cannot open a window", 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find(c.named), std::string::npos) << result.errors;
  }
}

// The show on the X server named by DISPLAY, found by its process id and caption.
class ShowOnXTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (./test runs these under Xvfb)";
    if (RunCommand("command -v xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
  }

  // Starts the show and waits for its window; returns the window id, or 0.
  unsigned long StartShow(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {ShowPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    show = ChildProcess::Start(argv);
    if (!show) return 0;
    const std::string search =
        "timeout 5 xdotool search --all --onlyvisible --pid " + std::to_string(show->pid()) + " --name '^vANTORIS$' 2>/dev/null";
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (std::chrono::steady_clock::now() < deadline && show->Running()) {
      const std::string found = RunCommand(search);
      if (!found.empty()) return std::stoul(found);
      std::this_thread::sleep_for(milliseconds(50));
    }
    return 0;
  }

  // What the show said when no window appeared (it may have ended early).
  std::string WhyNoWindow() {
    if (!show) return "the show could not be started";
    const ChildResult result = show->Wait(seconds(2));
    std::ostringstream why;
    why << "no window appeared; the show " << (result.timedOut ? "was still running" : "ended")
        << " (status " << result.exitStatus << "): " << result.errors;
    return why.str();
  }

  static void PressEscape(unsigned long window) {
    RunCommand("timeout 5 xdotool key --window " + std::to_string(window) + " Escape");
  }

  std::unique_ptr<ChildProcess> show;
};

TEST_F(ShowOnXTest, WindowedM2HasAn800x600ClientAreaShowingTheClearedFrameAndEscapeEndsIt) {
  const unsigned long window = StartShow({"-windowed", "-m2"});
  ASSERT_NE(window, 0u) << WhyNoWindow();
  // Early in the run the window shows either the cleared frame or the loading bar over it.
  WindowPicture picture;
  std::string error;
  ASSERT_TRUE(CaptureWindow(window, &picture, &error)) << error;
  EXPECT_EQ(picture.width, 800);
  EXPECT_EQ(picture.height, 600);
  EXPECT_TRUE(IsClearedOrLoadingBar(picture));

  PressEscape(window);
  const ChildResult result = show->Wait(seconds(3));
  EXPECT_FALSE(result.timedOut) << "Escape did not end the show";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
}

TEST_F(ShowOnXTest, ClosingTheWindowEndsTheShow) {
  const unsigned long window = StartShow({"-windowed", "-m0"});
  ASSERT_NE(window, 0u) << WhyNoWindow();
  WindowPicture picture;
  std::string error;
  ASSERT_TRUE(CaptureWindow(window, &picture, &error)) << error;
  EXPECT_EQ(picture.width, 320);
  EXPECT_EQ(picture.height, 240);
  ASSERT_TRUE(SendWindowCloseRequest(window, &error)) << error;
  const ChildResult result = show->Wait(seconds(3));
  EXPECT_FALSE(result.timedOut) << "closing the window did not end the show";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
}

// Full screen (on Xvfb, which has no 1024 x 768 mode, drawn off screen and scaled) runs and ends
// on Escape like the windowed show.
TEST_F(ShowOnXTest, FullScreenRunsAndEscapeEndsIt) {
  const unsigned long window = StartShow({"-m3"});
  ASSERT_NE(window, 0u) << WhyNoWindow();
  std::this_thread::sleep_for(milliseconds(200));
  PressEscape(window);
  const ChildResult result = show->Wait(seconds(3));
  EXPECT_FALSE(result.timedOut) << "Escape did not end the show";
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors.find("cannot"), std::string::npos) << result.errors;
}

}  // namespace
}  // namespace vantoris::test
