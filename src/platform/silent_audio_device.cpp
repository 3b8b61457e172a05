// The silent device: no sound, but its position moves at the real rate of the steady clock, so a
// show without a sound card still runs in time and ends by itself.
#include <chrono>
#include <mutex>

#include "platform/audio_device.h"

namespace vantoris {

namespace {

class SilentAudioDevice : public AudioDevice {
 public:
  explicit SilentAudioDevice(int sampleRate) : bytesPerSecond_(static_cast<uint64_t>(sampleRate) * 4) {}

  void Start(const int16_t*, uint32_t) override {
    std::lock_guard<std::mutex> lock(mutex_);
    start_ = Clock::now();
    frozenBytes_ = 0;
    playing_ = true;
  }

  uint64_t BytesPlayed() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_ ? BytesSinceStart() : frozenBytes_;
  }

  void Stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_) return;
    frozenBytes_ = BytesSinceStart();
    playing_ = false;
  }

  const char* Name() const override { return "silent"; }

 private:
  using Clock = std::chrono::steady_clock;

  // Whole frames only, so the count stays a multiple of 4 like a real device's.
  uint64_t BytesSinceStart() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_);
    const uint64_t frames = static_cast<uint64_t>(elapsed.count()) * (bytesPerSecond_ / 4) / 1000000000u;
    return frames * 4;
  }

  const uint64_t bytesPerSecond_;
  mutable std::mutex mutex_;
  Clock::time_point start_{};
  uint64_t frozenBytes_ = 0;
  bool playing_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> MakeSilentAudioDevice(int sampleRate) {
  return std::make_unique<SilentAudioDevice>(sampleRate);
}

}  // namespace vantoris
