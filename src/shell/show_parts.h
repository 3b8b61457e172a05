// The start-up steps and the frame drawing that the other subsystems provide, each called by the
// shell at its fixed place (see show.h), and the state they keep for the run.
#pragma once

#include <memory>
#include <vector>

#include "platform/audio_device.h"
#include "shell/loading_bar.h"
#include "shell/shell_state.h"
#include "shell/show_clock.h"

namespace vantoris {

struct ShowParts {
  // Sound output until the music engine plays: the device loops a silent ring, and its byte count
  // is the song clock.
  std::unique_ptr<AudioDevice> audio;
  std::vector<int16_t> silentRing;
};

// Step 1: the texture generator's distance table and font list.
void BuildTextureTablesStep(ShowParts& parts);
// Step 5: the 20 capture textures, then the distortion layer's jitter table.
void CreateCaptureTexturesStep(ShowParts& parts);
void BuildJitterTableStep(ShowParts& parts);
// Step 6: the embedded production data; the loader reports progress through `progress`.
void LoadProductionDataStep(ShowParts& parts, const LoadingProgress& progress);
// Step 7: three display lists per object of every scene.
void BuildDisplayListsStep(ShowParts& parts);
// Steps 8 to 11: the song from the embedded module, the sound output at `sampleRate`, playing.
// Returns the clock the main loop reads.
std::unique_ptr<SongClock> StartMusicStep(ShowParts& parts, int sampleRate);
// Each frame: clear, reset the model-view matrix, draw the timeline at `timelineMs`.
void DrawShowFrame(ShowParts& parts, const ShellState& state, int timelineMs);

}  // namespace vantoris
