// Audio device: plays one ring of interleaved 16-bit stereo frames endlessly from its start and
// reports two positions in it. Bytes played are the bytes handed on to the system: the music's
// mixing thread may rewrite the blocks before that point. Bytes heard are those that have left the
// speaker: the system still holds what lies between, and the program's clock follows what is heard.
//
// Backends: SDL2 audio (OpenAudioDevice), a silent device that advances by the steady clock when no
// sound device can be opened (the show still runs in time), and an offline device that the tools
// step by hand to render sound faster than real time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vantoris {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Starts looping `ring` (`ringBytes` bytes, a multiple of 4). The ring must outlive the device's playing.
  virtual void Start(const int16_t* ring, uint32_t ringBytes) = 0;
  // Bytes played since Start; grows without wrapping.
  virtual uint64_t BytesPlayed() const = 0;
  // Bytes heard since Start: BytesPlayed less what the system still holds, never more than
  // BytesPlayed and never less than an earlier answer. A device with no queue of its own hears
  // what it hands on.
  virtual uint64_t BytesHeard() const { return BytesPlayed(); }
  // Stops playing; BytesPlayed and BytesHeard then stay where they are.
  virtual void Stop() = 0;
  virtual const char* Name() const = 0;
};

// The SDL2 device at `sampleRate`; when it cannot be opened, the silent device, and `note` says why.
std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, std::string* note);
std::unique_ptr<AudioDevice> MakeSilentAudioDevice(int sampleRate);

// A device whose position moves only when the caller advances it.
class OfflineAudioDevice : public AudioDevice {
 public:
  void Start(const int16_t* ring, uint32_t ringBytes) override {
    ring_ = ring;
    ringBytes_ = ringBytes;
    played_ = 0;
  }
  uint64_t BytesPlayed() const override { return played_; }
  void Stop() override {}
  const char* Name() const override { return "offline"; }
  void Advance(uint64_t bytes) { played_ += bytes; }
  const int16_t* ring() const { return ring_; }
  uint32_t ringBytes() const { return ringBytes_; }

 private:
  const int16_t* ring_ = nullptr;
  uint32_t ringBytes_ = 0;
  uint64_t played_ = 0;
};

}  // namespace vantoris
