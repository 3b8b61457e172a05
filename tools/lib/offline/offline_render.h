// Offline playback for tools: a song played on an OfflineAudioDevice that is advanced by hand, so
// renders go through exactly the FillBlock path the show hears, at any speed, and the clock the
// show would read at any real time can be asked for.
#pragma once

#include <cstdint>
#include <string>

#include "music/music.h"

namespace vantoris {

class OfflineSongRenderer {
 public:
  OfflineSongRenderer() = default;
  OfflineSongRenderer(const OfflineSongRenderer&) = delete;
  OfflineSongRenderer& operator=(const OfflineSongRenderer&) = delete;
  ~OfflineSongRenderer();

  // Loads the module in `data` (kept by the caller while this lives) and starts it at
  // `sampleRate`. False with the reason in `error` when the module is refused.
  bool Open(const uint8_t* data, size_t size, int sampleRate, std::string* error);

  // The next `frames` stereo frames as the device plays them (2 values per frame).
  void Render(int16_t* out, int64_t frames);
  // Moves the device to `frame` frames of real time without keeping the sound.
  void AdvanceTo(int64_t frame);
  // The clock the show reads now (GetSongTimeMs).
  int SongTimeMs() const { return GetSongTimeMs(engine_, song_); }

  int64_t framesHeard() const { return framesHeard_; }
  int sampleRate() const { return engine_.output.sampleRate; }
  int blockFrames() const { return engine_.output.blockFrames; }
  const Song* song() const { return song_; }
  // What the module lacks (a file cut short), or empty.
  const std::string& loadWarning() const { return loadWarning_; }

 private:
  void Advance(int64_t frames);

  MusicEngine engine_;
  std::string loadWarning_;
  Song* song_ = nullptr;
  OfflineAudioDevice* device_ = nullptr;  // owned by engine_.output
  int64_t framesHeard_ = 0;
};

}  // namespace vantoris
