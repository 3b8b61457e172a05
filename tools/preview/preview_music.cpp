#include "preview/preview_music.h"

#include <algorithm>

#include "music/music.h"
#include "preview/device_link.h"
#include "shell/show_clock.h"

namespace vantoris::preview {

struct PreviewMusic::Playing {
  ModuleBytes module;  // the song reads its samples from here
  MusicEngine engine;
  SongMemoryFile file;
  Song* song = nullptr;
  DeviceLink* link = nullptr;  // owned by engine.output

  ~Playing() {
    if (song) FreeSong(engine, song);
  }
};

PreviewMusic::PreviewMusic(std::unique_ptr<AudioDevice> device, int sampleRate)
    : device_(std::move(device)), sampleRate_(sampleRate) {}

PreviewMusic::~PreviewMusic() {
  if (playing_) StopSong(playing_->engine, playing_->song);
  playing_.reset();
  device_->Stop();
}

std::unique_ptr<PreviewMusic::Playing> PreviewMusic::Prepare(const ModuleBytes& module, int clockMs,
                                                             std::string* error) const {
  auto next = std::make_unique<Playing>();
  next->module = module;
  next->file = SongMemoryFile{module->data(), static_cast<int32_t>(module->size()), 0};
  SetSongFileCallbacks(next->engine, MemoryFileCallbacks(&next->file));
  auto link = std::make_unique<DeviceLink>(*device_);
  next->link = link.get();
  if (!OpenSoundOutput(next->engine, sampleRate_, std::move(link))) {
    if (error) *error = "the sound output cannot be opened";
    return nullptr;
  }
  next->song = LoadSong(next->engine);
  if (!next->song) {
    if (error) *error = "the music module is refused: " + next->engine.lastError;
    return nullptr;
  }
  // The link is not attached yet, so the song's thread waits in its first block.
  PlaySongFrom(next->engine, next->song, std::max(0, clockMs - kClockLeadMs));
  return next;
}

void PreviewMusic::SwitchTo(std::unique_ptr<Playing> next) {
  if (playing_) {
    StopSong(playing_->engine, playing_->song);
    playing_->link->Detach();
  }
  if (next) next->link->Attach();
  playing_ = std::move(next);
}

bool PreviewMusic::Play(ModuleBytes module, int clockMs, std::string* error) {
  if (paused_) {
    // Checked now, so a refused module never replaces a good one.
    if (!Prepare(module, 0, error)) return false;
    module_ = std::move(module);
    heldClockMs_ = clockMs;
    return true;
  }
  auto next = Prepare(module, clockMs, error);
  if (!next) return false;
  module_ = std::move(module);
  SwitchTo(std::move(next));
  return true;
}

int PreviewMusic::ClockMs() const {
  if (paused_ || !playing_) return heldClockMs_;
  return GetSongTimeMs(playing_->engine, playing_->song) + kClockLeadMs;
}

void PreviewMusic::Pause() {
  if (paused_) return;
  heldClockMs_ = ClockMs();
  paused_ = true;
  SwitchTo(nullptr);
  device_->Stop();
}

void PreviewMusic::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (module_) SwitchTo(Prepare(module_, heldClockMs_, nullptr));
}

void PreviewMusic::SeekTo(int clockMs) {
  heldClockMs_ = clockMs;
  if (!paused_ && module_) SwitchTo(Prepare(module_, clockMs, nullptr));
}

}  // namespace vantoris::preview
