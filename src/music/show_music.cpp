#include "music/show_music.h"

#include "base/format_message.h"

namespace vantoris {

ShowMusic::~ShowMusic() {
  if (song) FreeSong(engine, song);
}

bool StartShowMusic(ShowMusic& music, const uint8_t* module, size_t size, int sampleRate,
                    std::unique_ptr<AudioDevice> device, std::string* error) {
  if (!OpenSoundOutput(music.engine, sampleRate, std::move(device))) {
    if (error) *error = "the sound output cannot be opened";
    return false;
  }
  std::string reason;
  music.song = LoadSong(module, size, &reason);
  if (!music.song) {
    if (error) *error = FormatMessage("the music module is refused: %s", reason.c_str());
    return false;
  }
  if (PlaySong(music.engine, music.song)) return true;
  if (error) *error = music.engine.lastError;
  return false;
}

int ShowMusicTimeMs(const ShowMusic& music) { return GetSongTimeMs(music.engine, music.song); }

}  // namespace vantoris
