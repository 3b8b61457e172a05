// The SDL2 sound device. SDL's callback copies the next bytes of the looping ring and counts them;
// a byte counted has been handed on, so the mixer may rewrite it. What is heard lags behind: SDL
// still holds the buffer it has just been given, and the sound server holds its own queue before
// that. Each callback gives a reading of the heard position: the handed-over count less both. A
// callback that runs late (the thread woke late) finds the server's queue shorter than usual, so
// its reading falls behind; the position heard is therefore the best reading of the last half
// second, carried on to now by the steady clock. It advances smoothly instead of a buffer at a time.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include "base/format_message.h"
#include "platform/audio_device.h"
#include "platform/quiet_stderr.h"

namespace vantoris {

namespace {

// Drivers that pace themselves by sleeping and play nothing: their byte count drifts from real
// time by however long each sleep overshoots (seconds over a show on a busy machine).
bool IsSilentSdlDriver(const char* driver) { return driver && SDL_strcasecmp(driver, "dummy") == 0; }

// What the sound server still holds at a callback, beyond SDL's own buffer, in bytes. SDL's
// PulseAudio backend asks the server for a target latency of one buffer (`tlength`) and lets it
// choose when to ask for more, which it does once a quarter of that has drained (its default
// `minreq`), so three quarters of a buffer are queued when the callback runs. The ALSA, PipeWire
// and other hardware backends keep about one period queued; drivers that write straight through
// (the disk driver) hold nothing.
uint32_t ServerQueueBytes(const char* driver, uint32_t bufferBytes) {
  if (!driver) return 0;
  if (SDL_strcasecmp(driver, "pulseaudio") == 0) return bufferBytes / 4 * 3 & ~3u;
  for (const char* name : {"alsa", "pipewire", "jack", "sndio", "oss"})
    if (SDL_strcasecmp(driver, name) == 0) return bufferBytes;
  return 0;
}

class SdlAudioDevice : public AudioDevice {
 public:
  ~SdlAudioDevice() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // False (with the reason in `note`) when SDL has no device that plays 16-bit stereo at `sampleRate`.
  bool Open(int sampleRate, std::string* note) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (note) *note = FormatMessage("no sound output (%s)", SDL_GetError());
      return false;
    }
    initialised_ = true;
    const char* driver = SDL_GetCurrentAudioDriver();
    if (IsSilentSdlDriver(driver)) {
      if (note) *note = FormatMessage("SDL's %s sound driver plays nothing", driver);
      return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioDevice::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants behind the callback.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
      if (note) *note = FormatMessage("no sound device (%s)", SDL_GetError());
      return false;
    }
    bytesPerSecond_ = static_cast<uint64_t>(sampleRate) * 4;
    // Less a millisecond and a half, so that the estimate errs ahead of the sound: the clock may
    // lead what is heard, never trail it.
    heldBytes_ = obtained.size + ServerQueueBytes(driver, obtained.size);
    heldBytes_ -= std::min(heldBytes_, static_cast<uint32_t>(sampleRate * 3 / 2000 * 4));
    return true;
  }

  void Start(const int16_t* ring, uint32_t ringBytes) override {
    SDL_LockAudioDevice(device_);
    ring_ = reinterpret_cast<const uint8_t*>(ring);
    ringBytes_ = ringBytes;
    played_.store(0, std::memory_order_relaxed);
    readingCount_ = 0;
    heardReported_ = 0;
    called_ = false;
    playing_ = true;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
  }

  uint64_t BytesPlayed() const override { return played_.load(std::memory_order_relaxed); }

  uint64_t BytesHeard() const override {
    SDL_LockAudioDevice(device_);
    const uint64_t heard = playing_ && called_ ? HeardNow() : heardReported_;
    SDL_UnlockAudioDevice(device_);
    return heard;
  }

  void Stop() override {
    SDL_LockAudioDevice(device_);
    if (playing_ && called_) HeardNow();
    playing_ = false;
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 1);
  }

  const char* Name() const override { return "sdl"; }

  // Bytes between what is handed over and what is heard, as this device estimates them.
  uint32_t heldBytes() const { return heldBytes_; }

 private:
  using Clock = std::chrono::steady_clock;

  static void SDLCALL Fill(void* self, Uint8* out, int length) {
    static_cast<SdlAudioDevice*>(self)->Copy(out, static_cast<uint32_t>(length));
  }

  void Copy(uint8_t* out, uint32_t length) {
    if (!ring_ || ringBytes_ == 0) {
      std::memset(out, 0, length);
      return;
    }
    uint64_t played = played_.load(std::memory_order_relaxed);
    uint32_t done = 0;
    while (done < length) {
      const uint32_t offset = static_cast<uint32_t>(played % ringBytes_);
      const uint32_t chunk = std::min(length - done, ringBytes_ - offset);
      std::memcpy(out + done, ring_ + offset, chunk);
      done += chunk;
      played += chunk;
    }
    played_.store(played, std::memory_order_relaxed);
    readings_[readingCount_ % readings_.size()] = {static_cast<int64_t>(played) - static_cast<int64_t>(heldBytes_),
                                                   Clock::now()};
    ++readingCount_;
    called_ = true;
  }

  // The heard position now: the best recent reading carried on by the steady clock, in whole
  // frames, never past what has been handed over and never behind an earlier answer.
  // Called with the device locked.
  uint64_t HeardNow() const {
    const auto now = Clock::now();
    int64_t heard = 0;
    const size_t count = std::min(readingCount_, readings_.size());
    for (size_t i = 0; i < count; ++i) {
      const Reading& reading = readings_[(readingCount_ - 1 - i) % readings_.size()];
      const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - reading.time);
      if (i > 0 && elapsed > kReadingSpan) break;
      const int64_t frames = elapsed.count() * static_cast<int64_t>(bytesPerSecond_ / 4) / 1000000000;
      heard = std::max(heard, reading.heard + frames * 4);
    }
    heard = std::min<int64_t>(heard, static_cast<int64_t>(played_.load(std::memory_order_relaxed)));
    heard = std::max<int64_t>(heard, static_cast<int64_t>(heardReported_));
    heardReported_ = static_cast<uint64_t>(heard);
    return heardReported_;
  }

  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  const uint8_t* ring_ = nullptr;
  uint32_t ringBytes_ = 0;
  std::atomic<uint64_t> played_{0};
  uint64_t bytesPerSecond_ = 0;
  uint32_t heldBytes_ = 0;

  // Readings older than this are not used: over a longer span the sound card's clock and the
  // steady clock would drift apart.
  static constexpr std::chrono::milliseconds kReadingSpan{500};
  struct Reading {
    int64_t heard;  // bytes heard by this reading (negative before the server has played any)
    Clock::time_point time;
  };

  // The callbacks' readings and the last answer given. SDL runs the callback with the device
  // locked, so they are read and written with it locked (SDL_LockAudioDevice) everywhere else.
  std::array<Reading, 64> readings_{};
  size_t readingCount_ = 0;
  mutable uint64_t heardReported_ = 0;
  bool called_ = false;
  bool playing_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, std::string* note) {
  auto device = std::make_unique<SdlAudioDevice>();
  if (device->Open(sampleRate, note)) return device;
  return MakeSilentAudioDevice(sampleRate);
}

}  // namespace vantoris
