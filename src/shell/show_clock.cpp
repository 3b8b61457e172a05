/*
 * Converts a byte count of 16-bit stereo sound to time at four bytes a frame: 176400 bytes at
 * 44100 Hz give 1000 ms.
 */
#include "shell/show_clock.h"

namespace vantoris {

int64_t BytesToMs(uint64_t bytes, int sampleRate) {
  return static_cast<int64_t>(bytes / 4 * 1000 / static_cast<uint64_t>(sampleRate));
}

}  // namespace vantoris
