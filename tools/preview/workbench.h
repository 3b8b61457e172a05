// The preview's workbench: what an author uses besides the picture. The timeline strip (toggled
// with T) and its mouse: a click or drag seeks (while dragging the picture follows and the sound
// is silent; on release it plays on from there, as a key's seek does), Shift+drag sets a loop
// stretch on rows, Ctrl+click mutes or unmutes an entry, Ctrl+Shift+click makes it the solo entry.
// G asks for a position to go to, typed as milliseconds or order:row[+ticks]. I inspects one
// texture, page or mesh (inspector.h), F flies a free camera and C prints its view as a camera
// key (fly_camera.h). The same actions
// come as --keys lines (workbench_commands.h). Everything is drawn in the window's own pass, after
// the show's picture.
#pragma once

#include <SDL.h>

#include <chrono>
#include <optional>
#include <string>

#include "authoring/source_index.h"
#include "preview/entry_filter.h"
#include "preview/fly_camera.h"
#include "preview/inspector.h"
#include "preview/music_map.h"
#include "preview/timeline_strip.h"
#include "preview/workbench_commands.h"

namespace vantoris::preview {

// What the workbench asks of the transport.
class WorkbenchHost {
 public:
  virtual ~WorkbenchHost() = default;
  virtual int ClockMs() const = 0;
  virtual bool Paused() const = 0;
  // Pause and resume without a status line (a drag's silence).
  virtual void HoldSound(bool hold) = 0;
  // A seek as the keys make it, with its "at ..." status line.
  virtual void SeekTo(int clockMs) = 0;
  // A scrub step: the picture moves there (paused), with a "scrub at ..." line.
  virtual void ScrubTo(int clockMs) = 0;
  virtual void SetLoopStart(int clockMs) = 0;
  virtual void SetLoopEnd(int clockMs) = 0;
  virtual std::optional<int> LoopStart() const = 0;
  virtual std::optional<int> LoopEnd() const = 0;
  // A clock value for typed text (milliseconds or a musical position); nullopt with the reason.
  virtual std::optional<int> ClockOf(const std::string& position, std::string* why) const = 0;
  virtual const MusicMap& Map() const = 0;
  virtual void Status(const std::string& line) = 0;
};

class Workbench {
 public:
  Workbench(WorkbenchHost& host, bool clean)
      : host_(host),
        clean_(clean),
        inspector_([&host](const std::string& line) { host.Status(line); }),
        fly_([&host](const std::string& line) { host.Status(line); }) {}

  // After every load: the entries, their names and lines.
  void SetProduction(const Production& production, const SourceIndex& index, const std::string& sourceFile);
  void SetWindow(int width, int height, int lengthMs);
  // Keeps `pixels` under the strip free (the message bar's place); the strip moves up over them.
  void SetMarginBelow(int pixels);

  // An event from the window; true when the workbench took it.
  bool HandleEvent(const SDL_Event& event);
  // A --keys line that names no transport key; false when it is no workbench command either.
  bool HandleCommand(const WorkbenchCommand& command);

  // Shows one texture, page or object alone ("texture:stone", ...; "off"); false with the reason.
  bool Inspect(const std::string& wanted, std::string* why) { return inspector_.Select(wanted, why); }

  // The timeline to draw, with muted entries left out and the fly camera in place; called once a
  // frame, it also moves the fly camera by the keys held.
  const TimelineEntry* TimelineToDraw(const Production& production);
  // The window pass: the strip and the position prompt.
  void Draw();
  bool stripShown() const { return stripShown_; }

 private:
  void Press(int x, int y, unsigned modifiers);
  void Motion(int x, int y);
  void Release(int x, int y);
  int ClickedMs(int x) const;
  void Mute(int entry, bool solo);
  void ToggleStrip();
  void SetView(int fromMs, int toMs);  // the strip's view, with a status line
  void LayOut();  // the strip and the inspector's area, after the window or the strip changed
  int AreaHeight() const;  // the window pixels above the strip
  void ToggleFly();
  void PrintCameraKey();
  void PromptKey(const SDL_KeyboardEvent& key);
  std::string Describe(int entry) const;
  std::string HoverText() const;

  WorkbenchHost& host_;
  bool clean_;
  bool stripShown_ = true;
  TimelineStrip strip_;
  EntryFilter filter_;
  Inspector inspector_;
  FlyCamera fly_;
  const Production* production_ = nullptr;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
  SourceIndex index_;
  std::string sourceFile_;
  std::vector<std::string> labels_;  // per entry
  std::vector<std::pair<int, int>> windows_;  // per entry: timeline start and end

  enum class Drag { kNone, kScrub, kLoop };
  Drag drag_ = Drag::kNone;
  bool heldForDrag_ = false;  // the sound was playing when the drag began
  int dragFromMs_ = 0, lastScrubMs_ = -1;
  std::optional<int> mouseX_, mouseY_;

  std::optional<std::string> prompt_;  // text typed after G
  TextLine promptLine_;
};

}  // namespace vantoris::preview
