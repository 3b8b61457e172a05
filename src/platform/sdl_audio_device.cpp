// The SDL2 sound device. SDL's callback copies the next bytes of the looping ring and counts them;
// a byte counted has been handed to the device, so the mixer may rewrite it.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/audio_device.h"
#include "platform/quiet_stderr.h"

namespace vantoris {

namespace {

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
      if (note) *note = std::string("no sound output (") + SDL_GetError() + ")";
      return false;
    }
    initialised_ = true;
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
      if (note) *note = std::string("no sound device (") + SDL_GetError() + ")";
      return false;
    }
    return true;
  }

  void Start(const int16_t* ring, uint32_t ringBytes) override {
    SDL_LockAudioDevice(device_);
    ring_ = reinterpret_cast<const uint8_t*>(ring);
    ringBytes_ = ringBytes;
    played_.store(0, std::memory_order_relaxed);
    SDL_UnlockAudioDevice(device_);
    SDL_PauseAudioDevice(device_, 0);
  }

  uint64_t BytesPlayed() const override { return played_.load(std::memory_order_relaxed); }

  void Stop() override { SDL_PauseAudioDevice(device_, 1); }

  const char* Name() const override { return "sdl"; }

 private:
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
  }

  bool initialised_ = false;
  SDL_AudioDeviceID device_ = 0;
  const uint8_t* ring_ = nullptr;
  uint32_t ringBytes_ = 0;
  std::atomic<uint64_t> played_{0};
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, std::string* note) {
  auto device = std::make_unique<SdlAudioDevice>();
  if (device->Open(sampleRate, note)) return device;
  return MakeSilentAudioDevice(sampleRate);
}

}  // namespace vantoris
