#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/virtual_keys.h"
#include "shell/main_loop.h"

namespace vantoris {
namespace {

// A song clock that returns the scripted positions in turn, then keeps returning the last one.
class ScriptedClock : public SongClock {
 public:
  explicit ScriptedClock(std::deque<int> positions) : positions_(std::move(positions)) {}
  int NowMs() override {
    ++reads;
    const int now = positions_.front();
    if (positions_.size() > 1) positions_.pop_front();
    return now;
  }
  int reads = 0;

 private:
  std::deque<int> positions_;
};

// Runs the loop with scripted events and clock, recording every frame step.
class MainLoopTest : public testing::Test, private FrameSteps {
 protected:
  void Run(std::deque<int> songPositions) {
    ScriptedClock clock(std::move(songPositions));
    RunMainLoop(state, events, clock, *this);
    clockReads = clock.reads;
  }

  ShellState state;
  ScriptedEventSource events;
  std::function<void(int swapCount)> afterSwap;  // lets events arrive while frames run
  std::vector<int> drawnTimes;
  std::vector<std::string> ops;
  int swaps = 0;
  int clockReads = 0;

 private:
  void Draw(int timelineMs) override {
    drawnTimes.push_back(timelineMs);
    ops.push_back("draw");
  }
  void Sleep(int ms) override { ops.push_back("sleep " + std::to_string(ms)); }
  void Swap() override {
    ops.push_back("swap");
    ++swaps;
    if (afterSwap) afterSwap(swaps);
  }
};

// The clock is the song position plus 20 ms; the timeline wraps at 60210 ms; the frame whose clock
// reaches 89290 ms is drawn and is the last.
TEST_F(MainLoopTest, ClockWrapsTheTimelineAndEndsTheShow) {
  struct Case {
    int songMs;
    int expectedClock;
    int expectedTimeline;
    bool lastFrame;
  };
  const Case cases[] = {
      {0, 20, 20, false},
      {60189, 60209, 60209, false},
      {60190, 60210, 0, false},
      {89269, 89289, 29079, false},
      {89270, 89290, 29080, true},
      {200000, 200020, 200020 % 60210, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.songMs);
    state = ShellState{};
    drawnTimes.clear();
    ops.clear();
    // When the first frame is not the last, the second one (at the end time) is.
    Run({c.songMs, kShowEndMs - kClockLeadMs});
    ASSERT_FALSE(drawnTimes.empty());
    EXPECT_EQ(drawnTimes[0], c.expectedTimeline);
    EXPECT_EQ(drawnTimes.size(), c.lastFrame ? 1u : 2u);
    EXPECT_TRUE(state.quitRequested);
    if (c.lastFrame) {
      EXPECT_EQ(state.clockMs, c.expectedClock);
    }
  }
}

TEST_F(MainLoopTest, EachFrameDrawsSleepsTenMillisecondsThenSwaps) {
  Run({1000, 2000, kShowEndMs});
  const std::vector<std::string> expected = {"draw", "sleep 10", "swap", "draw", "sleep 10", "swap",
                                             "draw", "sleep 10", "swap"};
  EXPECT_EQ(ops, expected);
  EXPECT_EQ(drawnTimes, (std::vector<int>{1020, 2020, (kShowEndMs + kClockLeadMs) % kTimelineLengthMs}));
}

// Waiting events are handled one per iteration, with no frame drawn in those iterations; Escape is
// only looked at once the queue is empty.
TEST_F(MainLoopTest, EscapeWhileMessagesKeepArrivingEndsAtTheFirstEmptyQueue) {
  afterSwap = [this](int swapCount) {
    if (swapCount == 2) {
      events.PushKeyDown(kVirtualKeyEscape);
      for (int i = 0; i < 5; ++i) events.Push({WindowEventType::kOther, 0});
    }
  };
  Run({100});
  EXPECT_EQ(swaps, 2);
  EXPECT_EQ(events.pending(), 0u);
  EXPECT_EQ(clockReads, 2);
  EXPECT_TRUE(state.quitRequested);
  EXPECT_EQ(state.keyDown[kVirtualKeyEscape], 1);
}

TEST_F(MainLoopTest, CloseEndsTheLoopAfterTheIterationThatHandledIt) {
  afterSwap = [this](int swapCount) {
    if (swapCount == 3) {
      events.Push({WindowEventType::kClose, 0});
      events.Push({WindowEventType::kOther, 0});
    }
  };
  Run({100});
  EXPECT_EQ(swaps, 3);
  EXPECT_EQ(events.pending(), 1u);  // nothing after the close is taken
  EXPECT_TRUE(state.quitRequested);
}

TEST_F(MainLoopTest, OtherKeysAreRecordedButDoNotEndTheShow) {
  events.PushKeyDown('A');
  events.PushKeyDown(0);  // a key without a virtual-key code
  events.PushKeyDown(kVirtualKeyEscape + 1);
  Run({100, 200, kShowEndMs});
  EXPECT_EQ(swaps, 3);
  EXPECT_EQ(state.keyDown['A'], 1);
  EXPECT_EQ(state.keyDown[kVirtualKeyEscape + 1], 1);
  EXPECT_EQ(state.keyDown[0], 0);
  EXPECT_EQ(state.keyDown[kVirtualKeyEscape], 0);
}

// What happened during loading: Escape already pressed, or the window already closed.
TEST_F(MainLoopTest, EscapePressedDuringLoadingEndsBeforeAnyFrame) {
  state.keyDown[kVirtualKeyEscape] = 1;
  state.clockMs = 1234;
  events.Push({WindowEventType::kOther, 0});
  Run({100});
  EXPECT_EQ(swaps, 0);
  EXPECT_EQ(clockReads, 0);
  EXPECT_EQ(events.pending(), 0u);
  EXPECT_EQ(state.clockMs, 0);
  EXPECT_TRUE(state.quitRequested);
}

TEST_F(MainLoopTest, WindowClosedDuringLoadingReturnsAtOnce) {
  state.quitRequested = 1;
  state.clockMs = 1234;
  events.Push({WindowEventType::kOther, 0});
  Run({100});
  EXPECT_EQ(swaps, 0);
  EXPECT_EQ(events.pending(), 1u);
  EXPECT_EQ(state.clockMs, 0);
}

}  // namespace
}  // namespace vantoris
