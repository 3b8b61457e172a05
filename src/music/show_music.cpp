/*
 * Opens the sound output, loads the song and starts it, in that order; the first step to fail ends
 * the start-up and leaves its reason in the error string, if one was given.
 */
#include "music/show_music.h"

#include "base/format_message.h"

namespace vantoris {

ShowMusic::~ShowMusic() {
  // FreeSong needs the engine, which outlives this body: it stops a playing song before deleting
  // it.
  if (song) FreeSong(engine, song);
}

bool StartShowMusic(ShowMusic& music, const uint8_t* module, size_t size, int sampleRate,
                    std::unique_ptr<AudioDevice> device, std::string* error) {
  music.songFile = SongMemoryFile{module, static_cast<int32_t>(size), 0};
  // Must come first: OpenSoundOutput refuses an engine whose callbacks are incomplete.
  SetSongFileCallbacks(music.engine, MemoryFileCallbacks(&music.songFile));
  if (!OpenSoundOutput(music.engine, sampleRate, std::move(device))) {
    if (error) *error = "the sound output cannot be opened";
    return false;
  }
  music.song = LoadSong(music.engine);
  if (!music.song) {
    if (error) *error = FormatMessage("the music module is refused: %s", music.engine.lastError.c_str());
    return false;
  }
  if (PlaySong(music.engine, music.song)) return true;
  if (error) *error = music.engine.lastError;
  return false;
}

int ShowMusicTimeMs(const ShowMusic& music) { return GetSongTimeMs(music.engine, music.song); }

}  // namespace vantoris
