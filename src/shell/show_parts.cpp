#include "shell/show_parts.h"

#include <cstdio>

#include "data/embedded.h"
#include "render/show_frame.h"
#include "render/show_setup.h"
#include "texgen/texture_tables.h"

namespace vantoris {

namespace {

// The clock while the song plays: the song time of the block being heard.
class MusicClock : public SongClock {
 public:
  MusicClock(const MusicEngine& engine, const Song* song) : engine_(engine), song_(song) {}
  int NowMs() override { return GetSongTimeMs(engine_, song_); }

 private:
  const MusicEngine& engine_;
  const Song* song_;
};

}  // namespace

void BuildTextureTablesStep(ShowParts&) { BuildTextureTables(); }

bool PrepareProductionStep(ShowParts& parts, int screenWidth, int screenHeight,
                           const LoadingProgress& progress, std::string* error) {
  return PrepareShow(parts.render, parts.production, productionData.data, productionData.size,
                     ShowSize{screenWidth, screenHeight}, progress, error);
}

std::unique_ptr<SongClock> StartMusicStep(ShowParts& parts, int sampleRate) {
  parts.songFile = SongMemoryFile{musicModule.data, static_cast<int32_t>(musicModule.size), 0};
  SetSongFileCallbacks(parts.music, MemoryFileCallbacks(&parts.songFile));
  std::string note;
  std::unique_ptr<AudioDevice> device = OpenAudioDevice(sampleRate, &note);
  if (!note.empty()) std::fprintf(stderr, "vantoris: %s; playing on without sound\n", note.c_str());
  if (OpenSoundOutput(parts.music, sampleRate, std::move(device))) {
    parts.song = LoadSong(parts.music);
    if (parts.song && PlaySong(parts.music, parts.song)) return std::make_unique<MusicClock>(parts.music, parts.song);
    std::fprintf(stderr, "vantoris: the music cannot be played (%s); the show runs silent\n",
                 parts.music.lastError.empty() ? "no song" : parts.music.lastError.c_str());
  }
  // Without a song the clock comes from a device looping silence, so the show still runs in time.
  parts.fallbackAudio = MakeSilentAudioDevice(sampleRate);
  parts.silentRing.assign(static_cast<size_t>(sampleRate) * 2 * 2, 0);  // two seconds of stereo
  parts.fallbackAudio->Start(parts.silentRing.data(),
                             static_cast<uint32_t>(parts.silentRing.size() * sizeof(int16_t)));
  return std::make_unique<AudioDeviceClock>(*parts.fallbackAudio, sampleRate);
}

void DrawFrameStep(ShowParts& parts, int timelineMs) {
  DrawShowFrame(parts.render, parts.production, timelineMs);
}

}  // namespace vantoris
