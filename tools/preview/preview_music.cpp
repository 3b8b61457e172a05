/*
 * Plays one song at a time on the device and changes place by building a complete new Playing,
 * whose link stays unattached until SwitchTo stops the old song and attaches it. Play, Resume and
 * SeekTo go through Prepare and SwitchTo; SeekTo can also take a song that PrepareAhead made ready
 * on another thread. While paused no Playing exists, and heldClockMs_ carries the clock until
 * Resume.
 */
#include "preview/preview_music.h"

#include <algorithm>
#include <future>

#include "music/music.h"
#include "preview/device_link.h"
#include "shell/show_clock.h"

namespace vantoris::preview {

struct PreviewMusic::Playing {
  ModuleBytes module;  // the module the song was loaded from
  MusicEngine engine;
  Song* song = nullptr;
  DeviceLink* link = nullptr;  // owned by engine.output

  // Runs before the members are destroyed, so the engine is still there when the song is freed.
  ~Playing() {
    if (song) FreeSong(engine, song);
  }
};

// A prepared song serves only this very module pointer and this exact clock value. Destroying the
// future waits for its task, which uses the music object's device and sample rate.
struct PreviewMusic::Ahead {
  ModuleBytes module;
  int clockMs = 0;
  std::future<std::unique_ptr<Playing>> ready;
};

PreviewMusic::PreviewMusic(std::unique_ptr<AudioDevice> device, int sampleRate)
    : device_(std::move(device)), sampleRate_(sampleRate) {}

PreviewMusic::~PreviewMusic() {
  ahead_.reset();  // waits for a song being made ready
  if (playing_) StopSong(playing_->engine, playing_->song);
  playing_.reset();
  device_->Stop();
}

void PreviewMusic::PrepareAhead(int clockMs) {
  if (!module_ || (ahead_ && ahead_->module == module_ && ahead_->clockMs == clockMs)) return;
  // Replacing an earlier request waits for its task to end, so asking for a new place can block
  // the caller.
  ahead_ = std::make_unique<Ahead>();
  ahead_->module = module_;
  ahead_->clockMs = clockMs;
  // Preparing touches only the new song's own engine and its unattached link.
  ahead_->ready = std::async(std::launch::async,
                             [this, module = module_, clockMs] { return Prepare(module, clockMs, nullptr); });
}

std::unique_ptr<PreviewMusic::Playing> PreviewMusic::Prepare(const ModuleBytes& module, int clockMs,
                                                             std::string* error) const {
  auto next = std::make_unique<Playing>();
  next->module = module;
  auto link = std::make_unique<DeviceLink>(*device_);
  // Taken before the engine receives ownership of the link; it is valid as long as the engine
  // keeps its output.
  next->link = link.get();
  if (!OpenSoundOutput(next->engine, sampleRate_, std::move(link))) {
    if (error) *error = "the sound output cannot be opened";
    return nullptr;
  }
  std::string reason;
  next->song = LoadSong(module->data(), module->size(), &reason);
  if (!next->song) {
    if (error) *error = "the music module is refused: " + reason;
    return nullptr;
  }
  // The link is not attached yet, so the song's thread waits in its first block.
  PlaySongFrom(next->engine, next->song, std::max(0, clockMs - kClockLeadMs));
  return next;
}

// The old link is detached before the new one is attached, so the two never hold the device
// together. A null `next` leaves nothing playing.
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
  // Reached only once the new song is ready, so a failure above changes neither the module nor
  // what plays.
  module_ = std::move(module);
  SwitchTo(std::move(next));
  return true;
}

int PreviewMusic::ClockMs() const {
  // Also covers a Resume or seek whose song could not be prepared: nothing plays and the clock
  // stands at the place asked for.
  if (paused_ || !playing_) return heldClockMs_;
  return GetSongTimeMs(playing_->engine, playing_->song) + kClockLeadMs;
}

void PreviewMusic::Pause() {
  if (paused_) return;
  // Read before paused_ is set; afterwards ClockMs would return the old held value.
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
  if (paused_ || !module_) return;
  if (ahead_ && ahead_->module == module_ && ahead_->clockMs == clockMs) {
    // Waits if the song is not ready yet. A future gives its result once, so the next return to
    // this place needs another PrepareAhead. A null result falls through to a fresh Prepare.
    std::unique_ptr<Playing> ready = ahead_->ready.get();
    ahead_.reset();
    if (ready) return SwitchTo(std::move(ready));
  }
  SwitchTo(Prepare(module_, clockMs, nullptr));
}

}  // namespace vantoris::preview
