// The live show's frames, drawn by the main loop through the show's own frame steps in a real
// window: each frame shows the timeline at its own clock, so the picture moves on with the clock.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <deque>
#include <vector>

#include "shell/main_loop.h"
#include "shell/show.h"

namespace vantoris {
namespace {

class ScriptedClock : public SongClock {
 public:
  explicit ScriptedClock(std::deque<int> positions) : positions_(std::move(positions)) {}
  int NowMs() override {
    const int now = positions_.front();
    if (positions_.size() > 1) positions_.pop_front();
    return now;
  }

 private:
  std::deque<int> positions_;
};

constexpr int kWidth = 320, kHeight = 240;

std::vector<uint8_t> ReadBackBuffer() {
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// The show's own frame steps, keeping each frame as it is swapped, without the sleep.
class RecordingSteps : public ShowFrameSteps {
 public:
  using ShowFrameSteps::ShowFrameSteps;
  void Sleep(int) override {}
  void Swap() override {
    frames.push_back(ReadBackBuffer());
    ShowFrameSteps::Swap();
  }
  std::vector<std::vector<uint8_t>> frames;
};

int DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int count = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24) ++count;
  }
  return count;
}

TEST(LiveShowDrawing, EachFrameOfTheMainLoopShowsTheTimelineAtItsClock) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display (./test runs these under Xvfb)";
  Show show;
  std::string error;
  ASSERT_TRUE(CreateMainWindow(show, kShowCaption, kWidth, kHeight, false, &error)) << error;
  ASSERT_TRUE(PrepareProductionStep(show.parts, kWidth, kHeight, [](float) {}, &error)) << error;

  // Song positions whose clocks (20 ms later) are 1 s, 10 s, 20 s and 40 s, then the last frame.
  const int songMs[] = {980, 9980, 19980, 39980, 89270};
  ScriptedClock clock(std::deque<int>(std::begin(songMs), std::end(songMs)));
  RecordingSteps steps(show);
  RunMainLoop(show.state, show.events, clock, steps);
  const std::vector<std::vector<uint8_t>>& frames = steps.frames;
  ASSERT_EQ(frames.size(), 5u);

  // The picture moves on: every two of the first four frames differ in a good part of the screen.
  const int enough = kWidth * kHeight / 20;
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = i + 1; j < 4; ++j) {
      EXPECT_GT(DifferentPixels(frames[i], frames[j]), enough) << "frames " << i << " and " << j;
    }
  }
  // And each is the timeline drawn at its song position plus 20 ms (the last wraps at 60210 ms).
  const int timelineMs[] = {1000, 10000, 20000, 40000, 89290 - 60210};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(timelineMs[i]);
    DrawFrameStep(show.parts, timelineMs[i]);
    EXPECT_LT(DifferentPixels(ReadBackBuffer(), frames[i]), kWidth * kHeight / 200);
    show.display->SwapBuffers();
  }
}

}  // namespace
}  // namespace vantoris
