/*
 * Joins the shell's start-up and frame steps to the render and music code, with ShowParts as their
 * shared state. PrepareProductionStep fills the render state and production that DrawFrameStep
 * later draws. StartMusicStep leaves either playing music or a fallback device, and NowMs chooses
 * its time source by whether that device exists.
 */
#include "shell/show_parts.h"

#include <cstdio>

#include "data/embedded.h"
#include "render/show_frame.h"
#include "shell/show_setup.h"

namespace vantoris {

int ShowPartsClock::NowMs() {
  if (parts_.fallbackAudio) return static_cast<int>(BytesToMs(parts_.fallbackAudio->BytesPlayed(), parts_.sampleRate));
  return ShowMusicTimeMs(parts_.music);
}

bool PrepareProductionStep(ShowParts& parts, int screenWidth, int screenHeight,
                           const LoadingProgress& progress, std::string* error) {
  return PrepareShow(parts.render, parts.production, productionData.data, productionData.size,
                     ShowSize{screenWidth, screenHeight}, progress, error);
}

void StartMusicStep(ShowParts& parts, int sampleRate) {
  // Stored before the music is tried, because NowMs divides by it once the fallback device exists.
  parts.sampleRate = sampleRate;
  std::string note, error;
  std::unique_ptr<AudioDevice> device = OpenAudioDevice(sampleRate, &note);
  // A note alone does not end the music: the device is still handed on below.
  if (!note.empty()) std::fprintf(stderr, "vantoris: %s; playing on without sound\n", note.c_str());
  if (StartShowMusic(parts.music, musicModule.data, musicModule.size, sampleRate, std::move(device), &error))
    return;
  std::fprintf(stderr, "vantoris: %s; the show runs silent\n", error.c_str());
  // Without a song the clock comes from a device looping silence, so the show still runs in time.
  static constexpr int16_t kSilentFrame[2] = {};  // one stereo frame, looped
  parts.fallbackAudio = MakeSilentAudioDevice(sampleRate);
  // The frame is static, so its storage outlasts this call while the device loops it.
  parts.fallbackAudio->Start(kSilentFrame, sizeof kSilentFrame);
}

void DrawFrameStep(ShowParts& parts, int timelineMs) {
  DrawShowFrame(parts.render, parts.production, timelineMs);
}

}  // namespace vantoris
