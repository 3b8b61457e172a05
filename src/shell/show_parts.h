// What the other subsystems build and play for the show, each step called by the shell at its
// fixed place in start-up (see show.h), and the state they keep for the run.
#pragma once

#include <memory>
#include <string>

#include "model/production.h"
#include "music/show_music.h"
#include "platform/audio_device.h"
#include "render/render_state.h"
#include "shell/loading_bar.h"
#include "shell/show_clock.h"

namespace vantoris {

struct ShowParts {
  RenderState render;
  Production production;
  ShowMusic music;
  // When the module cannot be played, a device looping silence keeps the clock running.
  std::unique_ptr<AudioDevice> fallbackAudio;
  int sampleRate = 0;  // of the music, or of the silent device
};

// The clock the main loop reads: the song's time while it plays; without a song, the time the
// device looping silence has played.
class ShowPartsClock final : public SongClock {
 public:
  explicit ShowPartsClock(const ShowParts& parts) : parts_(parts) {}
  int NowMs() override;

 private:
  const ShowParts& parts_;
};

// PrepareShow with the embedded production (advancing the loading bar): texture tables, first
// clear, capture textures, jitter table, production, display lists, scene animation switches.
// False with the reason in `error` when the embedded production cannot be loaded.
bool PrepareProductionStep(ShowParts& parts, int screenWidth, int screenHeight,
                           const LoadingProgress& progress, std::string* error);
// The song from the embedded module, the sound output at `sampleRate`, playing.
// When the song cannot play, the show runs silent on a device that plays silence in real time.
void StartMusicStep(ShowParts& parts, int sampleRate);
// Each frame: clear, reset the model-view matrix, draw the timeline at `timelineMs`.
void DrawFrameStep(ShowParts& parts, int timelineMs);

}  // namespace vantoris
