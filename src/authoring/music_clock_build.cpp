/*
 * Refuses every module: Build reads no input and always returns false.
 */
#include "authoring/music_clock.h"

namespace vantoris {

bool MusicClock::Build(const uint8_t*, size_t, std::string* error) {
  if (error) *error = "reading modules is not available in this build";
  return false;
}

}  // namespace vantoris
