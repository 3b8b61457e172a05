// The other subsystems' parts of the show. Steps whose subsystem is not in the program yet do
// nothing; the sound plays silence through the real device so the clock runs at the real rate.
#include "shell/show_parts.h"

#include <GL/gl.h>

#include <cstdio>

namespace vantoris {

void BuildTextureTablesStep(ShowParts&) {}

void CreateCaptureTexturesStep(ShowParts&) {}

void BuildJitterTableStep(ShowParts&) {}

void LoadProductionDataStep(ShowParts&, const LoadingProgress&) {}

void BuildDisplayListsStep(ShowParts&) {}

std::unique_ptr<SongClock> StartMusicStep(ShowParts& parts, int sampleRate) {
  std::string note;
  parts.audio = OpenAudioDevice(sampleRate, &note);
  if (!note.empty()) std::fprintf(stderr, "vantoris: %s; playing on without sound\n", note.c_str());
  parts.silentRing.assign(static_cast<size_t>(sampleRate) * 2 * 2, 0);  // two seconds of stereo
  parts.audio->Start(parts.silentRing.data(), static_cast<uint32_t>(parts.silentRing.size() * sizeof(int16_t)));
  return std::make_unique<AudioDeviceClock>(*parts.audio, sampleRate);
}

void DrawShowFrame(ShowParts&, const ShellState&, int) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
}

}  // namespace vantoris
