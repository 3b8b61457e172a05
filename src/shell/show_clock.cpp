#include "shell/show_clock.h"

#include "platform/audio_device.h"

namespace vantoris {

int64_t BytesToMs(uint64_t bytes, int sampleRate) {
  return static_cast<int64_t>(bytes / 4 * 1000 / static_cast<uint64_t>(sampleRate));
}

int AudioDeviceClock::NowMs() { return static_cast<int>(BytesToMs(device_.BytesPlayed(), sampleRate_)); }

}  // namespace vantoris
