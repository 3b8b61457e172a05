/*
 * Turns window events and --keys commands into the same few private actions, which work on the
 * transport through host_ and on the strip, entry filter, inspector and fly camera held here.
 * SetProduction has to run after each load, because entry numbers index the tables it fills. In
 * each frame TimelineToDraw hands out the filtered timeline, and Draw then lays the tools over the
 * finished picture. A mouse drag runs from Press through Motion to Release, with drag_ telling
 * which kind is under way.
 */
#include "preview/workbench.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "preview/entry_names.h"
#include "preview/pointer_modifiers.h"
#include "preview/window_pass.h"
#include "shell/show_clock.h"

namespace vantoris::preview {

namespace {

constexpr const char* kPrefix = "vantoris-tool preview: ";

bool IsPositionCharacter(char c) { return (c >= '0' && c <= '9') || c == ':' || c == '+'; }

// Entry windows are stored in 10 ms steps: a start or end written as a position is named by that
// position, the row start within a step of it.
std::string StoredTimeText(const MusicMap& map, int ms) {
  constexpr int kStepMs = 10;
  // If RowStep gives a row at 1920 ms, a stored 1911 is named by that row's position, while 1910
  // is a full step away and, with no other row near, is written as "1910 ms".
  for (int row : {map.RowStep(ms, 0), map.RowStep(ms, 1)})
    if (std::abs(row - ms) < kStepMs) return map.PositionText(row);
  return std::to_string(ms) + " ms";
}

}  // namespace

void Workbench::SetProduction(const Production& production, const SourceIndex& index, const std::string& sourceFile) {
  // Set before the loop and the strip and inspector calls below, which read index_ and not the
  // argument.
  index_ = index;
  sourceFile_ = sourceFile;
  labels_.clear();
  windows_.clear();
  // Both lists are filled in timeline order, so one entry number finds the label and the window of
  // the same entry.
  for (const TimelineEntry* e : TimelineEntries(production)) {
    labels_.push_back(EntryLabel(*e, index_));
    windows_.push_back({e->start, e->end});
  }
  filter_.SetEntryCount(static_cast<int>(labels_.size()));
  strip_.SetProduction(production, index_);
  inspector_.SetProduction(production, index_);
  // Only the address is kept, so the production must stay alive until the next call replaces it.
  production_ = &production;
  // A flight under way is carried over to the new production at the present time.
  if (fly_.active()) fly_.SetProduction(production, TimelineTimeMs(host_.ClockMs(), production.length.loopMs));
  LayOut();
}

int Workbench::AreaHeight() const {
  const StripLayout& l = strip_.layout();
  return stripShown_ && !clean_ ? l.top() : l.windowHeight();
}

const TimelineEntry* Workbench::TimelineToDraw(const Production& production) {
  const auto now = std::chrono::steady_clock::now();
  // The first call has no earlier frame to measure from, so it moves nothing. Update runs before
  // SetCamera so that this frame already shows the moved camera.
  if (lastFrame_) fly_.Update(std::chrono::duration<float>(now - *lastFrame_).count());
  lastFrame_ = now;
  filter_.SetCamera(fly_.active() ? fly_.entry() : -1, fly_.camera());
  return filter_.Head(production);
}

void Workbench::ToggleFly() {
  if (fly_.active()) {
    fly_.Stop();
    host_.Status("fly off");
    return;
  }
  // Without a production the result is -1, which ends in the same message as a negative answer
  // from Take.
  const int entry = production_ ? fly_.Take(*production_, TimelineTimeMs(host_.ClockMs(), production_->length.loopMs), index_.realSize) : -1;
  if (entry < 0) return host_.Status("fly: no scene view is shown here");
  fly_.Start(entry);
  host_.Status("fly on in " + Describe(entry));
}

void Workbench::PrintCameraKey() {
  // While flying, the short-circuit skips Take and the flown view is printed. Otherwise Take picks
  // up the view shown now, without the Start that ToggleFly adds.
  if (!fly_.active() &&
      (!production_ || fly_.Take(*production_, TimelineTimeMs(host_.ClockMs(), production_->length.loopMs), index_.realSize) < 0))
    return host_.Status("camera key: no scene view is shown here");
  fly_.PrintKey();
}

// AreaHeight depends on the strip's layout and on stripShown_, so whatever changes either calls
// this afterwards; otherwise the inspector would keep its old area.
void Workbench::LayOut() {
  const StripLayout& l = strip_.layout();
  inspector_.SetArea(l.width(), AreaHeight(), l.windowHeight());
}

void Workbench::SetView(int fromMs, int toMs) {
  strip_.SetView(fromMs, toMs);
  const StripLayout& l = strip_.layout();
  // Reports the range read back from the layout, not the one asked for.
  host_.Status("strip view " + std::to_string(l.viewFrom()) + ".." + std::to_string(l.viewTo()) + " ms");
}

void Workbench::SetMarginBelow(int pixels) {
  const StripLayout& l = strip_.layout();
  if (pixels == l.marginBelow()) return;
  strip_.SetWindow(l.width(), l.windowHeight(), l.lengthMs(), pixels);
  LayOut();
}

void Workbench::SetWindow(int width, int height, int lengthMs) {
  strip_.SetWindow(width, height, lengthMs, strip_.layout().marginBelow());
  LayOut();
  const StripLayout& l = strip_.layout();
  char line[160];
  // Bottom and width lie one past the last pixel, hence the - 1: a strip 1280 wide is reported as
  // x 0..1279.
  std::snprintf(line, sizeof line, "window %dx%d, strip at y %d..%d for %d..%d ms over x 0..%d", width, height,
                l.top(), l.bottom() - 1, l.viewFrom(), l.viewTo(), l.width() - 1);
  host_.Status(line);
}

std::string Workbench::Describe(int entry) const {
  if (entry < 0 || entry >= static_cast<int>(labels_.size())) return "no entry";
  return EntryPlace(entry, sourceFile_, index_) + " " + labels_[entry];
}

// The first clamp keeps a drag that leaves the window on the nearest edge column. SnapToMusic gets
// the stretch of time that the column covers, up to the start of the next one. The last clamp
// keeps the result inside the run: with a length of 60000 ms, 59999 at most. Width and length must
// be at least 1, as std::clamp needs its bounds in order.
int Workbench::ClickedMs(int x) const {
  const StripLayout& l = strip_.layout();
  x = std::clamp(x, 0, l.width() - 1);
  const int ms = SnapToMusic(host_.Map(), l.MsAtColumn(x), l.MsAtColumn(x + 1));
  return std::clamp(ms, 0, l.lengthMs() - 1);
}

// Both toggles return the new state, which chooses the status text.
void Workbench::Mute(int entry, bool solo) {
  if (entry < 0 || entry >= static_cast<int>(labels_.size())) return;
  if (solo) {
    host_.Status(filter_.ToggleSolo(entry) ? "solo " + Describe(entry) : "solo off");
  } else {
    host_.Status((filter_.ToggleMute(entry) ? "muted " : "unmuted ") + Describe(entry));
  }
}

void Workbench::ToggleStrip() {
  stripShown_ = !stripShown_;
  LayOut();
  host_.Status(stripShown_ ? "strip on" : "strip off");
}

void Workbench::Press(int x, int y, unsigned modifiers) {
  // Ctrl is tested before Shift so that Ctrl+Shift means solo and not a loop. A Ctrl press starts
  // no drag, even when it hits no bar.
  if (modifiers & KMOD_CTRL) {
    if (const StripBar* bar = strip_.BarAt(x, y)) Mute(bar->entry, modifiers & KMOD_SHIFT);
    return;
  }
  dragFromMs_ = ClickedMs(x);
  if (modifiers & KMOD_SHIFT) {
    drag_ = Drag::kLoop;
    return;
  }
  drag_ = Drag::kScrub;
  // Remembers whether this drag silenced the sound, so that Release leaves a transport paused
  // beforehand as it was.
  heldForDrag_ = !host_.Paused();
  if (heldForDrag_) host_.HoldSound(true);
  // ClickedMs returns no negative time, so the first motion always scrubs, even at the pressed
  // place.
  lastScrubMs_ = -1;
}

void Workbench::Motion(int x, int) {
  if (drag_ != Drag::kScrub) return;
  const int ms = ClickedMs(x);
  // Neighbouring columns can snap to the same time; the picture is not moved there again.
  if (ms == lastScrubMs_) return;
  lastScrubMs_ = ms;
  host_.ScrubTo(ms);
}

void Workbench::Release(int x, int) {
  const Drag drag = drag_;
  drag_ = Drag::kNone;
  const int ms = ClickedMs(x);
  if (drag == Drag::kScrub) {
    // A click without motion seeks here too. The seek comes before the sound is let go, so that
    // playing resumes at the new place.
    host_.SeekTo(ms);
    if (heldForDrag_) host_.HoldSound(false);
  } else if (drag == Drag::kLoop && ms != dragFromMs_) {
    // A drag may run either way: from 8000 back to 4000 gives a start of 4000 and an end of 8000.
    // Equal ends, as from a Shift+click without motion, leave the loop alone.
    host_.SetLoopStart(std::min(ms, dragFromMs_));
    host_.SetLoopEnd(std::max(ms, dragFromMs_));
  }
}

bool Workbench::HandleEvent(const SDL_Event& event) {
  // SDL_Event is a union, so the type is tested before the button's coordinates are read.
  const bool onStrip = event.type == SDL_MOUSEBUTTONDOWN && stripShown_ &&
                       strip_.layout().Contains(event.button.x, event.button.y);
  // The fly camera and the inspector get events first, except while the prompt is open, a drag is
  // running or the press is on the strip; those belong to the workbench.
  if (!prompt_ && !onStrip && drag_ == Drag::kNone &&
      (fly_.HandleEvent(event, AreaHeight()) || inspector_.HandleEvent(event)))
    return true;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT || !onStrip) return false;
      Press(event.button.x, event.button.y, ModifiersHeld(SDL_GetWindowFromID(event.button.windowID)));
      return true;
    case SDL_MOUSEMOTION:
      mouseX_ = event.motion.x;
      mouseY_ = event.motion.y;
      Motion(event.motion.x, event.motion.y);
      return drag_ != Drag::kNone;
    case SDL_MOUSEBUTTONUP:
      // Only drag_ is tested, not the place, so letting go outside the strip still ends the drag.
      if (event.button.button != SDL_BUTTON_LEFT || drag_ == Drag::kNone) return false;
      Release(event.button.x, event.button.y);
      return true;
    case SDL_WINDOWEVENT:
      // With no mouse position there is no hover text, and the wheel does not zoom.
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) mouseX_.reset(), mouseY_.reset();
      return false;
    case SDL_MOUSEWHEEL: {
      if (!stripShown_ || !mouseX_ || !mouseY_ || !strip_.layout().Contains(*mouseX_, *mouseY_)) return false;
      if (event.wheel.y == 0) return true;
      // Zooms about the place under the mouse, which stays where it is.
      const StripLayout& l = strip_.layout();
      // With a view of 0..60000 on a 1200 pixel strip and the mouse at x 300, at is 15000 and
      // share 0.25. One notch up makes the span 40000 and the view 5000..45000, where x 300 is
      // still 15000.
      const double factor = event.wheel.y > 0 ? 1 / 1.5 : 1.5;
      const int at = l.MsAtColumn(*mouseX_);
      const double span = (l.viewTo() - l.viewFrom()) * factor;
      const double share = static_cast<double>(*mouseX_) / l.width();
      SetView(static_cast<int>(at - share * span), static_cast<int>(at + (1 - share) * span));
      return true;
    }
    case SDL_TEXTINPUT:
      if (!prompt_) return false;
      // Other characters are dropped, among them the g that opened the prompt should it arrive as
      // text.
      for (const char* c = event.text.text; *c; ++c)
        if (IsPositionCharacter(*c) && prompt_->size() < 24) *prompt_ += *c;
      return true;
    case SDL_KEYDOWN:
      // An open prompt takes every key press, so the letters below do not act while a position is
      // typed.
      if (prompt_) {
        PromptKey(event.key);
        return true;
      }
      if (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
      if (event.key.keysym.sym == SDLK_t) {
        ToggleStrip();
        return true;
      }
      if (event.key.keysym.sym == SDLK_f) {
        ToggleFly();
        return true;
      }
      if (event.key.keysym.sym == SDLK_c) {
        PrintCameraKey();
        return true;
      }
      if (event.key.keysym.sym == SDLK_i) {
        inspector_.Select(inspector_.active() ? "off" : "next", nullptr);
        return true;
      }
      if (event.key.keysym.sym == SDLK_g) {
        // The prompt counts as open because prompt_ holds a string at all, however short.
        prompt_ = "";
        SDL_StartTextInput();
        return true;
      }
      return false;
    default: return false;
  }
}

void Workbench::PromptKey(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_BACKSPACE:
      if (!prompt_->empty()) prompt_->pop_back();
      return;
    case SDLK_ESCAPE: prompt_.reset(); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: {
      // Copied first, because reset destroys the string. The prompt closes even when the position
      // is refused, and the reason goes to stderr.
      const std::string text = *prompt_;
      prompt_.reset();
      std::string why;
      if (const std::optional<int> ms = host_.ClockOf(text, &why)) host_.SeekTo(*ms);
      else std::fprintf(stderr, "%sgo to %s: %s\n", kPrefix, text.c_str(), why.c_str());
      return;
    }
    default: return;
  }
}

// The words are indexed without a check of their number; ParseWorkbenchCommand has already matched
// it to the verb.
bool Workbench::HandleCommand(const WorkbenchCommand& command) {
  const std::vector<std::string>& w = command.words;
  auto clockOf = [&](const std::string& text) {
    std::string why;
    const std::optional<int> ms = host_.ClockOf(text, &why);
    if (!ms) std::fprintf(stderr, "%s--keys: %s %s: %s\n", kPrefix, command.verb.c_str(), text.c_str(), why.c_str());
    return ms;
  };
  auto entryOf = [&](const std::string& text) {
    char* end = nullptr;
    const long reference = std::strtol(text.c_str(), &end, 10);
    // The number must fill the whole word: "12" is looked up, "12a" gives -1.
    const int entry = end && *end == 0 ? EntryByReference(static_cast<int>(reference), index_,
                                                          static_cast<int>(labels_.size()))
                                       : -1;
    if (entry < 0) std::fprintf(stderr, "%s--keys: %s %s: no timeline entry there\n", kPrefix, command.verb.c_str(), text.c_str());
    return entry;
  };
  if (command.verb == "at") {
    if (const std::optional<int> ms = clockOf(w[0])) host_.SeekTo(*ms);
  } else if (command.verb == "loop") {
    // Both positions are read before either is tested, so two bad ones are both reported.
    const std::optional<int> from = clockOf(w[0]), to = clockOf(w[1]);
    if (from && to) {
      host_.SetLoopStart(std::min(*from, *to));
      host_.SetLoopEnd(std::max(*from, *to));
    }
  } else if (command.verb == "mute" || command.verb == "solo") {
    const int entry = entryOf(w[0]);
    if (entry >= 0) Mute(entry, command.verb == "solo");
  } else if (command.verb == "unmute") {
    filter_.Clear();
    host_.Status("unmuted all");
  } else if (command.verb == "view") {
    const std::optional<int> from = clockOf(w[0]), to = clockOf(w[1]);
    if (from && to) SetView(std::min(*from, *to), std::max(*from, *to));
  } else if (command.verb == "strip") {
    ToggleStrip();
  } else if (command.verb == "inspect") {
    std::string why;
    if (!inspector_.Select(w[0], &why)) std::fprintf(stderr, "%s--keys: inspect %s: %s\n", kPrefix, w[0].c_str(), why.c_str());
  } else if (command.verb == "fly") {
    ToggleFly();
  } else if (command.verb == "fly-key") {
    PrintCameraKey();
  } else if (command.verb == "fly-move" || command.verb == "fly-turn") {
    // Three places suit fly-move, the longest; fly-turn fills two. A word that is no number counts
    // as 0.
    float v[3] = {0, 0, 0};
    for (size_t i = 0; i < w.size(); ++i) v[i] = std::strtof(w[i].c_str(), nullptr);
    if (!fly_.active()) std::fprintf(stderr, "%s--keys: %s: not flying (fly starts it)\n", kPrefix, command.verb.c_str());
    else if (command.verb == "fly-move") fly_.Move(v[0], v[1], v[2]);
    else fly_.Turn(v[0], v[1]);
  } else if (command.verb == "wireframe" || command.verb == "normals") {
    inspector_.HandleCommand(command.verb);
  } else {
    return false;
  }
  return true;
}

std::string Workbench::HoverText() const {
  const MusicMap& map = host_.Map();
  // Comes before the mouse test because it needs only the last scrubbed time; until the first
  // scrub step the ordinary hover text is shown.
  if (drag_ == Drag::kScrub && lastScrubMs_ >= 0)
    return "scrub " + map.PositionText(lastScrubMs_) + "  " + std::to_string(lastScrubMs_) + " ms  (sound silent)";
  if (!mouseX_ || !mouseY_) return "";
  // Comes before the Contains test, so the loop text stays while the drag strays off the strip.
  if (drag_ == Drag::kLoop) {
    const int ms = ClickedMs(*mouseX_);
    return "loop " + map.PositionText(std::min(ms, dragFromMs_)) + " to " + map.PositionText(std::max(ms, dragFromMs_));
  }
  if (!strip_.layout().Contains(*mouseX_, *mouseY_)) return "";
  if (const StripBar* bar = strip_.BarAt(*mouseX_, *mouseY_)) {
    // The end is named by the millisecond after it: an end of 7679 is looked up as 7680.
    const auto& [start, end] = windows_[bar->entry];
    return labels_[bar->entry] + "  " + EntryPlace(bar->entry, sourceFile_, index_) + "  " +
           StoredTimeText(map, start) + " to " + StoredTimeText(map, end + 1) +
           (filter_.Muted(bar->entry) ? "  (muted)" : "");
  }
  const int ms = ClickedMs(*mouseX_);
  return map.PositionText(ms) + "  " + std::to_string(ms) + " ms";
}

void Workbench::Draw() {
  // Drawn in clean mode too, with the flag telling it so; the strip and the prompt are left out
  // there.
  inspector_.Draw(!clean_);
  if (clean_) return;
  if (stripShown_) {
    StripMarks marks;
    marks.clockMs = host_.ClockMs();
    marks.loopStart = host_.LoopStart();
    marks.loopEnd = host_.LoopEnd();
    marks.muted = filter_.muted();
    marks.solo = filter_.solo();
    marks.mouseX = mouseX_;
    marks.mouseY = mouseY_;
    marks.hoverText = HoverText();
    strip_.Draw(host_.Map(), marks);
  }
  if (prompt_) {
    // Set before the box is drawn, which takes its width from the new text: 200 pixels of text
    // from x 30 get a box from 20 to 240, 10 to spare on each side.
    promptLine_.Set("go to (ms or order:row): " + *prompt_ + "_");
    const StripLayout& l = strip_.layout();
    const WindowPass pass(l.width(), l.windowHeight());
    const float y = l.windowHeight() / 2.0f;
    glColor4f(0, 0, 0, 0.85f);
    glBegin(GL_QUADS);
    glVertex2f(20, y - 4);
    glVertex2f(40.0f + promptLine_.width(), y - 4);
    glVertex2f(40.0f + promptLine_.width(), y + kLineHeight + 4);
    glVertex2f(20, y + kLineHeight + 4);
    glEnd();
    glColor4f(1, 1, 1, 1);
    promptLine_.Draw(30, y);
  }
}

}  // namespace vantoris::preview
