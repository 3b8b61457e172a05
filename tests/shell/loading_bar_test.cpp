#include <gtest/gtest.h>

#include <GL/gl.h>

#include "offline/headless_display.h"
#include "platform/virtual_keys.h"
#include "shell/loading_bar.h"

namespace vantoris {
namespace {

// The bar is drawn in the 800 x 600 space; on an 800 x 600 window it is pixel row 510.
class LoadingBarTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    display = HeadlessDisplay::Create(800, 600, &error);
    if (!display) GTEST_SKIP() << error;
    state.screenWidth = 800;
    state.screenHeight = 600;
    // Something other than the bar's black and white, to see whether anything was drawn.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
  }

  void Show(float fraction) {
    if (DrawLoadingProgress(state, events, fraction)) ++swaps;
    pixels = display->ReadPixels();
  }

  const uint8_t* Pixel(int x, int y) const { return &pixels[(static_cast<size_t>(y) * 800 + x) * 4]; }
  bool IsWhite(int x, int y) const { return Pixel(x, y)[0] == 255 && Pixel(x, y)[1] == 255 && Pixel(x, y)[2] == 255; }
  bool IsBlack(int x, int y) const { return Pixel(x, y)[0] == 0 && Pixel(x, y)[1] == 0 && Pixel(x, y)[2] == 0; }

  std::unique_ptr<HeadlessDisplay> display;
  ShellState state;
  ScriptedEventSource events;
  std::vector<uint8_t> pixels;
  int swaps = 0;
};

TEST_F(LoadingBarTest, DrawsAOneUnitLineAtRow510GrowingFromTheLeft) {
  Show(0.25f);
  EXPECT_EQ(swaps, 1);
  EXPECT_TRUE(IsWhite(0, 510));
  EXPECT_TRUE(IsWhite(199, 510));
  EXPECT_TRUE(IsBlack(200, 510));
  EXPECT_TRUE(IsBlack(799, 510));
  EXPECT_TRUE(IsBlack(100, 509));
  EXPECT_TRUE(IsBlack(100, 511));
  EXPECT_TRUE(IsBlack(400, 300));  // the screen was cleared
  Show(0.75f);
  EXPECT_TRUE(IsWhite(599, 510));
  EXPECT_TRUE(IsBlack(600, 510));
}

TEST_F(LoadingBarTest, AWaitingEventIsHandledInsteadOfDrawing) {
  events.PushKeyDown(kVirtualKeyEscape);
  events.Push({WindowEventType::kClose, 0});
  Show(0.5f);
  EXPECT_EQ(state.keyDown[kVirtualKeyEscape], 1);
  EXPECT_FALSE(state.quitRequested);  // one event per call
  EXPECT_EQ(swaps, 0);
  EXPECT_EQ(Pixel(100, 510)[2], 255);  // still the blue from before
  Show(0.5f);
  EXPECT_TRUE(state.quitRequested);
  EXPECT_EQ(swaps, 0);
  Show(0.5f);  // queue empty: the bar appears
  EXPECT_EQ(swaps, 1);
  EXPECT_TRUE(IsWhite(100, 510));
}

}  // namespace
}  // namespace vantoris
