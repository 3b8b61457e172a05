// Mute and solo for the preview's timeline: the picture drawn without some entries, or with one
// entry alone and what it needs (the captures of the slot an echo or a distortion reads); and one
// scene view seen through another camera (the fly camera). The production itself is never
// changed: the entries to draw are copied into a list of their own.
#pragma once

#include <vector>

#include "model/production.h"

namespace vantoris::preview {

class EntryFilter {
 public:
  // A new version of the production: mutes and solo stay on the same entries when the timeline
  // has as many entries as before, and are cleared otherwise.
  void SetEntryCount(int count);
  bool ToggleMute(int entry);  // true when it is muted now
  bool ToggleSolo(int entry);  // true when it is the solo entry now
  void Clear();
  // Draws entry `entry` (a scene view) through `camera` instead of its own; -1 for none.
  void SetCamera(int entry, AnimNode* camera) {
    cameraEntry_ = entry;
    camera_ = camera;
  }
  bool Active() const;
  bool Muted(int entry) const { return entry >= 0 && entry < static_cast<int>(muted_.size()) && muted_[entry]; }
  int solo() const { return solo_; }
  const std::vector<bool>& muted() const { return muted_; }

  // The list to draw: the production's own when nothing is muted or soloed.
  const TimelineEntry* Head(const Production& production);

 private:
  std::vector<bool> muted_;
  int solo_ = -1;
  int cameraEntry_ = -1;
  AnimNode* camera_ = nullptr;
  std::vector<TimelineEntry> kept_;
};

}  // namespace vantoris::preview
