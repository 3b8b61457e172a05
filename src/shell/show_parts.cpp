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
  explicit MusicClock(const ShowMusic& music) : music_(music) {}
  int NowMs() override { return ShowMusicTimeMs(music_); }

 private:
  const ShowMusic& music_;
};

}  // namespace

void BuildTextureTablesStep(ShowParts&) { BuildTextureTables(); }

bool PrepareProductionStep(ShowParts& parts, int screenWidth, int screenHeight,
                           const LoadingProgress& progress, std::string* error) {
  return PrepareShow(parts.render, parts.production, productionData.data, productionData.size,
                     ShowSize{screenWidth, screenHeight}, progress, error);
}

std::unique_ptr<SongClock> StartMusicStep(ShowParts& parts, int sampleRate) {
  std::string note, error;
  std::unique_ptr<AudioDevice> device = OpenAudioDevice(sampleRate, &note);
  if (!note.empty()) std::fprintf(stderr, "vantoris: %s; playing on without sound\n", note.c_str());
  if (StartShowMusic(parts.music, musicModule.data, musicModule.size, sampleRate, std::move(device), &error))
    return std::make_unique<MusicClock>(parts.music);
  std::fprintf(stderr, "vantoris: %s; the show runs silent\n", error.c_str());
  // Without a song the clock comes from a device looping silence, so the show still runs in time.
  static constexpr int16_t kSilentFrame[2] = {};  // one stereo frame, looped
  parts.fallbackAudio = MakeSilentAudioDevice(sampleRate);
  parts.fallbackAudio->Start(kSilentFrame, sizeof kSilentFrame);
  return std::make_unique<AudioDeviceClock>(*parts.fallbackAudio, sampleRate);
}

void DrawFrameStep(ShowParts& parts, int timelineMs) {
  DrawShowFrame(parts.render, parts.production, timelineMs);
}

}  // namespace vantoris
