#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio_device.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr double kBytesPerSecond = kRate * 4.0;

// A behaviour check of the clock's rate, not a timing benchmark: the tolerance is the 5 % the show's
// timing can stand, and the window is long enough that scheduler noise stays well inside it.
TEST(SilentAudioDeviceTest, CountsBytesAtTheRealRateAndStopsWhenStopped) {
  auto device = MakeSilentAudioDevice(kRate);
  std::vector<int16_t> ring(4096, 0);
  const auto started = Clock::now();
  device->Start(ring.data(), static_cast<uint32_t>(ring.size() * 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const uint64_t bytes = device->BytesPlayed();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_EQ(bytes % 4, 0u);
  EXPECT_NEAR(static_cast<double>(bytes) / seconds, kBytesPerSecond, kBytesPerSecond * 0.05);

  device->Stop();
  const uint64_t stopped = device->BytesPlayed();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(device->BytesPlayed(), stopped);
  // Starting again plays the ring from its start.
  device->Start(ring.data(), static_cast<uint32_t>(ring.size() * 2));
  EXPECT_LT(device->BytesPlayed(), stopped);
}

std::unique_ptr<AudioDevice> OpenWithDriver(const char* driver, std::string* note) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  auto device = OpenAudioDevice(kRate, note);
  unsetenv("SDL_AUDIODRIVER");
  return device;
}

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// SDL's dummy driver plays nothing and paces itself by sleeping, so its count fell behind real
// time by every oversleep (the show ran seconds long). It gives the silent device instead.
TEST(SdlAudioDeviceTest, TheDummyDriverGivesTheSilentDeviceWhichKeepsTime) {
  std::string note;
  auto device = OpenWithDriver("dummy", &note);
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->Name(), "silent");
  EXPECT_NE(note.find("dummy"), std::string::npos) << note;
  EXPECT_EQ(note.find('\n'), std::string::npos);
}

// SDL's disk driver writes exactly what the callback hands it, so the file shows the ring looping.
TEST(SdlAudioDeviceTest, PlaysTheRingEndlesslyFromItsStart) {
  const std::string dir = test::MakeTempDir("sdl-audio");
  const std::string path = dir + "/out.raw";
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  std::string note;
  auto device = OpenWithDriver("disk", &note);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  ASSERT_STREQ(device->Name(), "sdl") << note;

  // 1500 frames: not a multiple of the device's buffer, so copies straddle the ring's end.
  std::vector<int16_t> ring(3000);
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = static_cast<int16_t>(i * 7 - 9000);
  const uint32_t ringBytes = static_cast<uint32_t>(ring.size() * 2);
  device->Start(ring.data(), ringBytes);
  ASSERT_TRUE(WaitFor([&] { return device->BytesPlayed() > 4u * ringBytes; }));
  // The disk driver holds nothing: what is handed over is heard.
  EXPECT_LE(device->BytesHeard(), device->BytesPlayed());
  device->Stop();
  const uint64_t played = device->BytesPlayed();
  const uint64_t heard = device->BytesHeard();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(device->BytesPlayed(), played);
  EXPECT_EQ(device->BytesHeard(), heard);
  device.reset();  // closes the file

  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 3u * ringBytes);
  // SDL's disk driver may write a buffer of silence before the first one it asks us for and one
  // more after Stop; what lies between must be the ring, looped from its start.
  size_t first = 0;
  while (first < bytes.size() && bytes[first] == 0) ++first;
  first &= ~size_t{3};
  ASSERT_LT(first + 3u * ringBytes, bytes.size());
  const auto* ringBytesData = reinterpret_cast<const char*>(ring.data());
  size_t mismatches = 0;
  for (size_t i = 0; i < 3u * ringBytes; ++i) mismatches += bytes[first + i] != ringBytesData[i % ringBytes];
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GE(played, 3u * ringBytes);
  std::filesystem::remove_all(dir);
}

// Takes what SDL's disk driver writes into a FIFO at the rate the sound would be heard, except in
// the stalls given (from, to, in ms after the start), in which it takes nothing. The pipe holds one
// page, and the driver does not wait of its own, so its callbacks come at exactly this pace: a
// stall is a callback that comes late, as when the sound thread wakes late on a busy machine.
class PacedFifoReader {
 public:
  PacedFifoReader(const std::string& path, std::vector<std::pair<int, int>> stalls) : stalls_(std::move(stalls)) {
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, 4096);
  }
  ~PacedFifoReader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Run() {
    thread_ = std::thread([this] {
      const auto start = Clock::now();
      double allowed = 0, taken = 0;
      auto last = start;
      std::vector<char> chunk(1 << 16);
      while (!stop_) {
        const auto now = Clock::now();
        const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        bool stalled = false;
        for (const auto& [from, to] : stalls_) stalled |= ms >= from && ms < to;
        if (!stalled) allowed += std::chrono::duration<double>(now - last).count() * kBytesPerSecond;
        last = now;
        const size_t want = std::min(chunk.size(), static_cast<size_t>(std::max(0.0, allowed - taken)));
        const ssize_t n = want > 0 ? read(fd_, chunk.data(), want) : 0;
        if (n > 0) taken += static_cast<double>(n);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
  }

 private:
  int fd_ = -1;
  std::vector<std::pair<int, int>> stalls_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The heard position is read many times between two callbacks and carried on by the steady clock
// from the readings of the last half second. After a late callback the readings from before it
// lead those after it until they age out; the position read must not fall back then, nor
// anywhere else: between callbacks, where the ring wraps, across a stop and a start (from which it
// counts afresh).
TEST(SdlAudioDeviceTest, TheHeardPositionNeverGoesBack) {
  const std::string dir = test::MakeTempDir("sdl-audio-heard");
  const std::string fifo = dir + "/out.raw";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PacedFifoReader reader(fifo, {{400, 520}, {1300, 1390}, {2300, 2450}, {3100, 3200}});
  ASSERT_TRUE(reader.ok());
  setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  std::string note;
  auto device = OpenWithDriver("disk", &note);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_DISKAUDIODELAY");
  ASSERT_STREQ(device->Name(), "sdl") << note;
  reader.Run();
  std::vector<int16_t> ring(2 * 1500);  // 34 ms: the ring wraps every other callback
  const uint32_t ringBytes = static_cast<uint32_t>(ring.size() * 2);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first start" : "started again");
    device->Start(ring.data(), ringBytes);
    uint64_t last = device->BytesHeard();
    int readings = 0, steps = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(1600);
    while (Clock::now() < end) {
      const uint64_t heard = device->BytesHeard();
      ASSERT_GE(heard, last) << "after " << readings << " readings, " << (last - heard) / 4 << " frames back";
      ASSERT_LE(heard, device->BytesPlayed());
      steps += heard > last;
      last = heard;
      ++readings;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GT(last, 20u * ringBytes) << "the ring did not wrap often enough";
    EXPECT_GT(steps, 200) << "the position did not move on between callbacks";
    device->Stop();
    const uint64_t stopped = device->BytesHeard();
    EXPECT_GE(stopped, last);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(device->BytesHeard(), stopped);
  }
  device.reset();
  std::filesystem::remove_all(dir);
}

TEST(SdlAudioDeviceTest, FallsBackToTheSilentDeviceWithANote) {
  std::string note;
  auto device = OpenWithDriver("no-such-driver", &note);
  ASSERT_NE(device, nullptr);
  EXPECT_STREQ(device->Name(), "silent");
  EXPECT_FALSE(note.empty());
  EXPECT_EQ(note.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace vantoris
