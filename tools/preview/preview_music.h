// The preview's music: one module played on the show's audio device, with the show's clock (song
// time of the block being heard plus the lead), and a transport. Every change of place (a seek, a
// resume, a new module) plays the song again from its start without output up to the first block
// that reaches the wanted clock, exactly as a plain play from the start would have mixed it, then
// switches the device over to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_device.h"

namespace vantoris::preview {

using ModuleBytes = std::shared_ptr<const std::vector<uint8_t>>;

class PreviewMusic {
 public:
  PreviewMusic(std::unique_ptr<AudioDevice> device, int sampleRate);
  ~PreviewMusic();
  PreviewMusic(const PreviewMusic&) = delete;
  PreviewMusic& operator=(const PreviewMusic&) = delete;

  // Plays `module` from `clockMs` (or holds there when paused). False with the reason when the
  // module is refused; what played before then plays on.
  bool Play(ModuleBytes module, int clockMs, std::string* error);
  // The clock of the current frame: held while paused, else the song time heard plus the lead.
  int ClockMs() const;
  bool paused() const { return paused_; }
  void Pause();
  void Resume();
  // Moves to `clockMs`: playing goes on from there, a paused song is held there.
  void SeekTo(int clockMs);
  // Makes the song ready at `clockMs` on another thread, so that a later SeekTo there (a loop
  // going back to its start) switches at once instead of playing up to it first.
  void PrepareAhead(int clockMs);

  const AudioDevice& device() const { return *device_; }

 private:
  struct Playing;
  std::unique_ptr<Playing> Prepare(const ModuleBytes& module, int clockMs, std::string* error) const;
  void SwitchTo(std::unique_ptr<Playing> next);

  std::unique_ptr<AudioDevice> device_;
  int sampleRate_;
  ModuleBytes module_;
  std::unique_ptr<Playing> playing_;
  struct Ahead;
  std::unique_ptr<Ahead> ahead_;
  bool paused_ = false;
  int heldClockMs_ = 0;
};

}  // namespace vantoris::preview
