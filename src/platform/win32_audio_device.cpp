// The wave-out sound device. One header describes the whole ring with the loop flags and an endless
// loop count, so the device plays it round and round from one waveOutWrite and never needs
// re-queuing. Its position query (waveOutGetPosition in bytes) is the device's own count of what
// it has played: the clock follows what is heard without a guess at the driver's buffering, and
// the mixer only rewrites blocks that count has passed, which the system has long since taken.
// While the device plays, the process's timer runs at 1 ms so that the mixing thread's 5 ms
// sleeps last 5 ms and not a 15.6 ms scheduler tick.
#include "platform/win32_api.h"

#include <mutex>

#include "base/format_message.h"
#include "platform/audio_device.h"

namespace vantoris {

namespace {

class WaveOutDevice : public AudioDevice {
 public:
  ~WaveOutDevice() override {
    Stop();
    if (device_) waveOutClose(device_);
  }

  // False (with the reason in `note`) when no wave-out device plays 16-bit stereo at `sampleRate`.
  bool Open(int sampleRate, std::string* note) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = sampleRate;
    format.nAvgBytesPerSec = sampleRate * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    const MMRESULT result = waveOutOpen(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result == MMSYSERR_NOERROR) return true;
    device_ = nullptr;
    if (note) {
      *note = result == MMSYSERR_NODRIVER || result == MMSYSERR_BADDEVICEID || waveOutGetNumDevs() == 0
                  ? std::string("no sound device")
                  : FormatMessage("no sound device plays 16-bit stereo at %d Hz (wave-out error %u)", sampleRate,
                                  static_cast<unsigned>(result));
    }
    return false;
  }

  void Start(const int16_t* ring, uint32_t ringBytes) override {
    Stop();
    std::lock_guard<std::mutex> lock(mutex_);
    header_ = WAVEHDR{};
    header_.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(ring));
    header_.dwBufferLength = ringBytes;
    header_.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header_.dwLoops = 0xFFFFFFFF;
    reported_ = 0;
    timeBeginPeriod(1);
    waveOutPrepareHeader(device_, &header_, sizeof header_);
    waveOutWrite(device_, &header_, sizeof header_);
    playing_ = true;
  }

  uint64_t BytesPlayed() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_ ? PositionNow() : reported_;
  }

  void Stop() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_) return;
    PositionNow();
    waveOutReset(device_);
    waveOutUnprepareHeader(device_, &header_, sizeof header_);
    timeEndPeriod(1);
    playing_ = false;
  }

  const char* Name() const override { return "wave-out"; }

 private:
  // The device's count, widened past its 32 bits (it wraps after 6.7 hours at 44100 Hz) and never
  // behind an earlier answer. Called with the mutex held.
  uint64_t PositionNow() const {
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_BYTES)
      return reported_;
    uint64_t position = (reported_ & ~uint64_t{0xFFFFFFFF}) | time.u.cb;
    if (position < reported_) position += uint64_t{1} << 32;
    reported_ = position & ~uint64_t{3};
    return reported_;
  }

  HWAVEOUT device_ = nullptr;
  WAVEHDR header_{};
  mutable std::mutex mutex_;
  mutable uint64_t reported_ = 0;
  bool playing_ = false;
};

}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(int sampleRate, std::string* note) {
  auto device = std::make_unique<WaveOutDevice>();
  if (device->Open(sampleRate, note)) return device;
  return MakeSilentAudioDevice(sampleRate);
}

}  // namespace vantoris
