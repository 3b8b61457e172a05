// Full screen on an X server of the test's own, 1280 x 1024, with and without a window manager:
// the show's 640 x 480 picture must cover the screen whole, scaled to 1280 x 960 between black
// bars of 32 rows above and below. Without a window manager nobody carries out SDL's full-screen
// request, so the show must place its window itself and draw at its real size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/child_process.h"
#include "support/private_servers.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kBar = 32;  // (1024 - 960) / 2

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct Screen {
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * kScreenWidth + x) * 3]; }
};

bool TakeScreenshot(const std::string& display, const std::string& path, Screen* screen) {
  RunCommand("DISPLAY=" + display + " import -silent -window root -depth 8 rgb:" + path + " 2>/dev/null");
  std::ifstream in(path, std::ios::binary);
  screen->rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return screen->rgb.size() == static_cast<size_t>(kScreenWidth) * kScreenHeight * 3;
}

bool IsBlack(const uint8_t* pixel) { return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0; }

TEST(FullScreenE2eTest, ThePictureCoversTheScreenWholeWithOrWithoutAWindowManager) {
  if (RunCommand("command -v import").empty()) GTEST_SKIP() << "ImageMagick's import is not installed";
  for (const bool windowManager : {false, true}) {
    SCOPED_TRACE(windowManager ? "under openbox" : "on a bare X server");
    PrivateXServer server;
    std::string why;
    if (!server.Start("1280x1024", &why)) GTEST_SKIP() << why;
    const std::string dir = MakeTempDir("full-screen");
    std::unique_ptr<ChildProcess> manager;
    if (windowManager) {
      const std::string openbox = FirstLine(RunCommand("command -v openbox"));
      if (openbox.empty()) GTEST_SKIP() << "openbox is not installed";
      ChildOptions options;
      options.setEnvironment = {{"DISPLAY", server.display()}, {"HOME", dir}, {"XDG_CONFIG_HOME", dir},
                                {"XDG_CACHE_HOME", dir}};
      manager = ChildProcess::Start({openbox}, options);
      ASSERT_NE(manager, nullptr);
      // It is ready once it names itself on the root window.
      const auto deadline = Clock::now() + seconds(10);
      while (Clock::now() < deadline &&
             RunCommand("xprop -display " + server.display() + " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                     .find("window id") == std::string::npos)
        std::this_thread::sleep_for(milliseconds(50));
    }

    ChildOptions options;
    options.setEnvironment = {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}};
    options.unsetEnvironment = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    auto show = ChildProcess::Start({ShowPath()}, options);  // 640 x 480, full screen
    ASSERT_NE(show, nullptr);

    // The scenes' backgrounds are not pure black: once one fills the picture, the picture's extent
    // is seen. From then on the bars above and below stay black (before it, a window manager may
    // still be showing the window framed for a moment).
    bool whole = false;
    int outsideBars = 0, afterWhole = 0;
    std::string extent = "no screenshot";
    const auto deadline = Clock::now() + seconds(40);
    Screen screen;
    while (afterWhole < 5 && show->Running() && Clock::now() < deadline) {
      if (!TakeScreenshot(server.display(), dir + "/screen.rgb", &screen)) {
        std::this_thread::sleep_for(milliseconds(100));
        continue;
      }
      int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
      for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
          if (IsBlack(screen.At(x, y))) continue;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      extent = "x " + std::to_string(left) + ".." + std::to_string(right) + ", y " + std::to_string(top) + ".." +
               std::to_string(bottom);
      if (whole) {
        ++afterWhole;
        if (top < kBar || bottom >= kScreenHeight - kBar) ++outsideBars;
      }
      whole = whole ||
              (left <= 4 && right >= kScreenWidth - 5 && top == kBar && bottom == kScreenHeight - kBar - 1);
    }
    const ChildResult result = show->Wait(milliseconds(1));  // ends it
    EXPECT_TRUE(whole) << "the picture never reached the screen's edges (last seen: " << extent
                       << "); the show said: " << result.errors;
    EXPECT_EQ(outsideBars, 0) << "the picture is not letterboxed";
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
}  // namespace vantoris::test
