// The clock against a real sound server: a private PulseAudio with a null sink, started and stopped
// here. The ring holds its own frame numbers, so what the server's monitor of the sink records says
// exactly which frame the server has played, and when. The show's clock is the song time at the end
// of the block being heard (plus a fixed lead the main loop adds); here that block end is compared
// with the server's played position.
#include <gtest/gtest.h>

#include <pulse/error.h>
#include <pulse/simple.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/private_servers.h"
#include "platform/audio_device.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr int kBlockFrames = 884;     // the music's 20 ms block at 44100 Hz
constexpr uint32_t kRingFrames = 65536;  // each frame holds its own number: left n, right ~n

// Records the sink's monitor on a thread and keeps the server's latest report: the frame number it
// last played and when it played it.
class PlayedPositionRecorder {
 public:
  bool Open(const std::string& server, std::string* why) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = 441 * 4;  // 10 ms
    int error = 0;
    stream_ = pa_simple_new(server.c_str(), "vantoris-test", PA_STREAM_RECORD, "vantoris_null.monitor",
                            "played position", &spec, nullptr, &attr, &error);
    if (!stream_) *why = std::string("cannot record the null sink: ") + pa_strerror(error);
    return stream_ != nullptr;
  }
  ~PlayedPositionRecorder() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (stream_) pa_simple_free(stream_);
  }

  void Run() {
    thread_ = std::thread([this] {
      std::vector<uint16_t> chunk(441 * 2);
      while (!stop_) {
        int error = 0;
        if (pa_simple_read(stream_, chunk.data(), chunk.size() * 2, &error) < 0) return;
        const auto now = Clock::now();
        const pa_usec_t latency = pa_simple_get_latency(stream_, &error);
        for (size_t i = chunk.size(); i >= 2; i -= 2) {
          const uint16_t left = chunk[i - 2], right = chunk[i - 1];
          if (static_cast<uint16_t>(~left) != right) continue;
          // Frames recorded after this one, and those still on their way to us, were played since.
          const double framesSince = static_cast<double>(chunk.size() - i) / 2 + latency * 1e-6 * kRate;
          const auto playedAt = now - std::chrono::microseconds(static_cast<int64_t>(framesSince * 1e6 / kRate));
          std::lock_guard<std::mutex> lock(mutex_);
          reports_.push_back({left, playedAt});
          while (playedAt - reports_.front().time > std::chrono::milliseconds(500)) reports_.pop_front();
          break;
        }
      }
    });
  }

  // The absolute frame the server had played at `when`, in the lap of the ring nearest `guess`.
  // A report read late looks older than it is; the sink plays at a steady rate, so of the
  // reports of the last half second the one furthest on is the truest. False before any report.
  bool PlayedAt(Clock::time_point when, double guess, double* played) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reports_.empty()) return false;
    double best = -1e18;
    for (const Report& report : reports_) {
      const double frames = report.frame + 1 + std::chrono::duration<double>(when - report.time).count() * kRate;
      best = std::max(best, frames + std::round((guess - frames) / kRingFrames) * kRingFrames);
    }
    *played = best;
    return true;
  }

 private:
  pa_simple* stream_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  struct Report {
    uint16_t frame;  // the ring frame played last
    Clock::time_point time;
  };
  std::deque<Report> reports_;
};

TEST(PulseSyncTest, TheClockFollowsWhatTheServerHasPlayedAndMovesByWholeBlocks) {
  PrivatePulseServer server;
  std::string why;
  if (!server.Start(&why)) GTEST_SKIP() << why;
  PlayedPositionRecorder recorder;
  if (!recorder.Open(server.address(), &why)) GTEST_SKIP() << why;
  recorder.Run();

  setenv("PULSE_SERVER", server.address().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  std::string note;
  auto device = OpenAudioDevice(kRate, &note);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("PULSE_SERVER");
  ASSERT_STREQ(device->Name(), "sdl") << note;

  std::vector<int16_t> ring(kRingFrames * 2);
  for (uint32_t n = 0; n < kRingFrames; ++n) {
    ring[2 * n] = static_cast<int16_t>(static_cast<uint16_t>(n));
    ring[2 * n + 1] = static_cast<int16_t>(static_cast<uint16_t>(~n));
  }
  device->Start(ring.data(), static_cast<uint32_t>(ring.size() * 2));
  // The server settles its latency over the stream's first second or so.
  const auto deadline = Clock::now() + std::chrono::seconds(15);
  while (device->BytesPlayed() < 2u * kRate * 4 && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(device->BytesPlayed(), 2u * kRate * 4) << "the server is not taking the sound";

  // Three seconds of frames at 60 a second, as the main loop reads the clock. A machine busy with
  // other work can delay the server or the recorder (not the clock) for a moment, so a window that
  // misses is measured again, up to three windows; the clock must meet the bounds in one of them.
  struct Window {
    double minAheadMs = 1e9, maxAheadMs = -1e9;
    int frames = 0, doubleSteps = 0, blockChanges = 0, backwards = 0;
    bool Good() const { return frames > 100 && minAheadMs >= 0 && maxAheadMs <= 25.0 && doubleSteps == 0 && backwards == 0; }
  };
  auto measure = [&] {
    Window w;
    int64_t lastBlock = -1;
    auto frameTime = Clock::now();
    auto lastSample = frameTime;
    for (int i = 0; i < 180; ++i) {
      frameTime += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(frameTime);
      const auto now = Clock::now();
      const uint64_t heard = device->BytesHeard() / 4;
      EXPECT_LE(heard, device->BytesPlayed() / 4);
      double played = 0;
      if (!recorder.PlayedAt(now, static_cast<double>(heard), &played)) continue;
      const int64_t block = static_cast<int64_t>(heard / kBlockFrames);
      // The clock is the end of the block being heard.
      const double aheadMs = (static_cast<double>((block + 1) * kBlockFrames) - played) * 1000.0 / kRate;
      w.minAheadMs = std::min(w.minAheadMs, aheadMs);
      w.maxAheadMs = std::max(w.maxAheadMs, aheadMs);
      if (lastBlock >= 0) {
        w.backwards += block < lastBlock;
        // Less than a block's time since the last frame: the clock moves one block at most.
        if (block - lastBlock > 1 && now - lastSample < std::chrono::milliseconds(20)) ++w.doubleSteps;
        w.blockChanges += block != lastBlock;
      }
      lastBlock = block;
      lastSample = now;
      ++w.frames;
    }
    std::printf("clock ahead of the server's played position: %.1f to %.1f ms over %d frames; %d block changes, "
                "%d double steps\n",
                w.minAheadMs, w.maxAheadMs, w.frames, w.blockChanges, w.doubleSteps);
    return w;
  };
  Window w = measure();
  for (int attempt = 1; attempt < 3 && !w.Good(); ++attempt) w = measure();
  device->Stop();
  ASSERT_GT(w.frames, 100) << "the server reported too little of what it played";
  EXPECT_GE(w.minAheadMs, 0.0);
  EXPECT_LE(w.maxAheadMs, 25.0);
  EXPECT_EQ(w.doubleSteps, 0);
  EXPECT_EQ(w.backwards, 0) << "the clock went backwards";
}

}  // namespace
}  // namespace vantoris::test
