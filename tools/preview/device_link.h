// A stand-in for one audio device that several songs take turns on. Each song the preview plays
// gets its own link; a link forwards to the one real device only while it is attached, so a song
// can be made ready (its ring mixed, its thread idling) while the previous one is still heard, and
// the switch is one call.
#pragma once

#include <atomic>

#include "platform/audio_device.h"

namespace vantoris::preview {

class DeviceLink : public AudioDevice {
 public:
  explicit DeviceLink(AudioDevice& device) : device_(device) {}

  void Start(const int16_t* ring, uint32_t ringBytes) override;
  // 0 until attached: a song's mixing thread then waits in its first block.
  uint64_t BytesPlayed() const override;
  uint64_t BytesHeard() const override;
  void Stop() override;
  const char* Name() const override { return device_.Name(); }

  // Starts the real device on the ring this link was given, then forwards to it.
  void Attach();
  // Stops forwarding; the real device is left to the next link.
  void Detach() { attached_.store(false); }

 private:
  AudioDevice& device_;
  const int16_t* ring_ = nullptr;
  uint32_t ringBytes_ = 0;
  std::atomic<bool> attached_{false};
};

}  // namespace vantoris::preview
