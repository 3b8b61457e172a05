/*
 * Chooses which timeline entries the preview draws. With no mute, solo or replaced camera, Head
 * returns the production's own list; otherwise it copies the entries to keep into kept_ and links
 * the copies. Entries are numbered by their position in the timeline, and a filtered list stays
 * valid only until the next filtered Head call rebuilds kept_.
 */
#include "preview/entry_filter.h"

#include "preview/entry_names.h"

namespace vantoris::preview {

void EntryFilter::SetEntryCount(int count) {
  if (count == static_cast<int>(muted_.size())) return;
  muted_.assign(static_cast<size_t>(count), false);
  solo_ = -1;
}

bool EntryFilter::ToggleMute(int entry) {
  if (entry < 0 || entry >= static_cast<int>(muted_.size())) return false;
  muted_[entry] = !muted_[entry];
  return muted_[entry];
}

bool EntryFilter::ToggleSolo(int entry) {
  solo_ = solo_ == entry ? -1 : entry;
  return solo_ == entry;
}

void EntryFilter::Clear() {
  muted_.assign(muted_.size(), false);
  solo_ = -1;
}

bool EntryFilter::Active() const {
  if (solo_ >= 0 || cameraEntry_ >= 0) return true;
  for (bool m : muted_)
    if (m) return true;
  return false;
}

const TimelineEntry* EntryFilter::Head(const Production& production) {
  if (!Active()) return production.timelineHead;
  const std::vector<const TimelineEntry*> entries = TimelineEntries(production);
  // A solo number past the end counts as no solo here, so every unmuted entry is drawn.
  const TimelineEntry* solo = solo_ >= 0 && solo_ < static_cast<int>(entries.size()) ? entries[solo_] : nullptr;
  // What a solo echo or distortion reads: the captures into its slot.
  const bool readsSlot = solo && (solo->kind == kKindZoomEcho || solo->kind == kKindDistortion);
  kept_.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    const TimelineEntry& e = *entries[i];
    bool keep = !Muted(static_cast<int>(i));
    if (solo && keep)
      keep = &e == solo || (readsSlot && e.kind == kKindCapture && e.textureId == solo->textureId);
    if (!keep) continue;
    kept_.push_back(e);
    if (static_cast<int>(i) == cameraEntry_) kept_.back().camera = camera_;
  }
  // Linked only after kept_ has stopped growing, since push_back may move the entries. The copied
  // next pointers still lead into the production's list and must all be replaced.
  for (size_t i = 0; i < kept_.size(); ++i) kept_[i].next = i + 1 < kept_.size() ? &kept_[i + 1] : nullptr;
  return kept_.empty() ? nullptr : &kept_[0];
}

}  // namespace vantoris::preview
