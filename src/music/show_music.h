// The show's music in one call: start-up steps 8 to 11 over the module linked into the program.
//
//   ShowMusic music;
//   std::string error;
//   StartShowMusic(music, musicModule.data, musicModule.size, 44100, OpenAudioDevice(44100, &note), &error);
//   each frame: clockMs = ShowMusicTimeMs(music) + 20;
//
// OpenAudioDevice hands back the silent device when there is no sound card, so the clock runs in
// real time either way. Should the module be refused, StartShowMusic returns false and the clock
// stays at 0; the caller then keeps its own clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/music.h"

namespace vantoris {

struct ShowMusic {
  MusicEngine engine;
  Song* song = nullptr;

  ShowMusic() = default;
  ShowMusic(const ShowMusic&) = delete;
  ShowMusic& operator=(const ShowMusic&) = delete;
  ~ShowMusic();
};

bool StartShowMusic(ShowMusic& music, const uint8_t* module, size_t size, int sampleRate,
                    std::unique_ptr<AudioDevice> device, std::string* error);

// The song clock (GetSongTimeMs): 0 until the music plays.
int ShowMusicTimeMs(const ShowMusic& music);

}  // namespace vantoris
