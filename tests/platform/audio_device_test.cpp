#include <gtest/gtest.h>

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
