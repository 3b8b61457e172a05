#include "preview/live_preview.h"

#include <GL/gl.h>
#include <SDL.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <thread>

#include "io/printable_text.h"
#include "loader/load_production.h"
#include "platform/sdl_display.h"
#include "platform/sdl_event_source.h"
#include "platform/virtual_keys.h"
#include "preview/file_watcher.h"
#include "preview/overlay.h"
#include "preview/reload_plan.h"
#include "preview/transport_keys.h"
#include "preview/window_canvas.h"
#include "preview/workbench.h"
#include "render/show_frame.h"
#include "shell/frame_warm_up.h"
#include "shell/loading_bar.h"
#include "shell/show_clock.h"
#include "shell/show_setup.h"

namespace vantoris::preview {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kPrefix = "vantoris-tool preview: ";
constexpr const char* kCaption = "vANTORIS preview";
constexpr int kSampleRate = 44100;
constexpr size_t kSeekBacklog = 16;  // queued keys beyond which a run of seeks is taken as one
constexpr int kLoadingFrameMs = 30;  // while a new version is painted, the old one is redrawn this often

// A load cannot be stopped part way, and nothing the preview holds needs to be saved or removed
// (it writes no files; the window and the sound go with the process): asked to quit while loading,
// it ends there.
void QuitDuringLoad() {
  std::fflush(stdout);
  std::_Exit(0);
}

int ElapsedMs(Clock::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

class LivePreview : private WorkbenchHost {
 public:
  explicit LivePreview(const PreviewOptions& options) : options_(options), workbench_(*this, options.clean) {}
  ~LivePreview() {
    watcher_.reset();
    worker_.reset();
    if (production_) ReleaseShowProduction(*production_);
  }

  int Run();

 private:
  // 0 when ready to play, else the exit status (the reason has been printed).
  int StartUp();
  bool StartClock(int* clockMs);
  void Loop();
  void HandleKey(TransportKey key);
  void PollWindow();
  void ShowWatchNotice(const FileWatcher::Notice& notice);
  std::optional<KeyLine> NextKey(bool seeksOnly);
  void HandleLine(const KeyLine& line);
  std::optional<int> SeekTarget(TransportKey key, int fromMs) const;
  void ApplyBuild(BuildWorker::Result result);
  std::unique_ptr<Production> LoadVersion(const std::vector<uint8_t>& blob, std::string* error);
  void Seek(int clockMs);
  void DrawFrame(int clockMs);
  void ShowOnWindow();
  void Present();
  void Status(const char* format, ...);

  // What the workbench asks of the transport.
  int ClockMs() const override { return music_->ClockMs(); }
  bool Paused() const override { return music_->paused(); }
  void HoldSound(bool hold) override { hold ? music_->Pause() : music_->Resume(); }
  void SeekTo(int clockMs) override { Seek(clockMs); }
  void ScrubTo(int clockMs) override;
  void SetLoopStart(int clockMs) override;
  void SetLoopEnd(int clockMs) override;
  std::optional<int> LoopStart() const override { return loopStart_; }
  std::optional<int> LoopEnd() const override { return loopEnd_; }
  std::optional<int> ClockOf(const std::string& position, std::string* why) const override;
  const MusicMap& Map() const override { return song_->map; }
  void Status(const std::string& line) override { Status("%s", line.c_str()); }
  std::string Where(int clockMs) const {
    return std::to_string(clockMs) + " ms " + song_->map.PositionText(clockMs);
  }

  const PreviewOptions& options_;
  std::unique_ptr<SdlDisplay> display_;
  ShellState shell_;  // the loading bar's view of the window
  SdlEventSource events_;
  RenderState render_;
  std::unique_ptr<Production> production_;
  std::vector<uint8_t> blob_;  // the production's blob
  std::string reloadNote_;  // what the last reload built alone: " (timeline only)", " (1 page painted)"
  std::shared_ptr<const PreviewSong> song_;
  std::unique_ptr<PreviewMusic> music_;
  std::unique_ptr<BuildWorker> worker_;
  std::unique_ptr<FileWatcher> watcher_;
  std::unique_ptr<StdinKeys> stdinKeys_;
  Overlay overlay_;
  WindowCanvas canvas_;
  Workbench workbench_;
  int shownClockMs_ = 0;  // the clock of the frame on screen
  OverlayContent content_;
  std::deque<TransportKey> windowKeys_;
  std::vector<std::string> pendingStatus_;  // printed once the frame they describe is on screen
  std::optional<int> loopStart_, loopEnd_;
  bool quit_ = false;
  bool warmUp_ = true;  // the next frame follows no frame just before it (shell/frame_warm_up.h)
  int reloads_ = 0;
  std::optional<Clock::time_point> reloadStarted_;
  bool reloadFailed_ = false;
  std::string watchProblem_;  // the bar's message while watching is impossible
  double frameMs_ = 0;
};

void LivePreview::Status(const char* format, ...) {
  if (!options_.status) return;
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  pendingStatus_.push_back(line);
}

int LivePreview::StartUp() {
  DisplayRequest request;
  request.caption = kCaption;
  request.width = options_.width;
  request.height = options_.height;
  request.fullScreen = false;
  std::string error;
  display_ = SdlDisplay::Create(request, &error);
  if (!display_) {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return 1;
  }
  if (options_.keys) stdinKeys_ = std::make_unique<StdinKeys>();  // escape works during start-up too
  shell_.screenWidth = options_.width;
  shell_.screenHeight = options_.height;

  PreviewBuild build = BuildPreview(options_.inputs, {}, nullptr, {});
  const bool firstOk = build.ok;
  const std::vector<std::string> watched = build.filesRead;
  const std::vector<std::string> musicFiles = MusicFilesOf(options_.inputs, build);
  if (!build.ok) {
    // Nothing good to play yet: the embedded show stands in until a save compiles.
    std::fprintf(stderr, "%s\n", build.firstMessage.c_str());
    if (build.messages.empty()) content_.error = build.firstMessage;
    content_.errors = build.messages;
    build = BuildPreview(PreviewInputs{}, {}, nullptr, {});
  }
  for (const std::string& warning : build.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
  if (firstOk) content_.warnings = build.warnings;
  song_ = build.song;
  production_ = std::make_unique<Production>();
  auto progress = [this](float fraction) {
    if (DrawLoadingProgress(shell_, events_, fraction)) display_->SwapBuffers();
    if (shell_.quitRequested || shell_.keyDown[kVirtualKeyEscape] || (stdinKeys_ && stdinKeys_->QuitRequested()))
      QuitDuringLoad();
  };
  if (!PrepareShow(render_, *production_, build.blob.data(), build.blob.size(),
                   ShowSize{options_.width, options_.height}, progress, &error)) {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return 1;
  }
  blob_ = build.blob;
  if (shell_.quitRequested || shell_.keyDown[kVirtualKeyEscape]) quit_ = true;  // during loading
  if (!canvas_.Create(display_->window(), options_.width, options_.height, &error)) {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return 1;
  }
  workbench_.SetProduction(*production_, build.index, options_.inputs.show);

  int clockMs = 0;
  if (!StartClock(&clockMs)) return 2;  // a position the music does not have: a bad argument
  std::string note;
  std::unique_ptr<AudioDevice> device = OpenAudioDevice(kSampleRate, &note);
  if (!note.empty()) std::fprintf(stderr, "%s%s; playing on without sound\n", kPrefix, note.c_str());
  music_ = std::make_unique<PreviewMusic>(std::move(device), kSampleRate);
  if (!music_->Play(song_->module, clockMs, &error)) {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return 1;
  }
  Status("at %s", Where(clockMs).c_str());
  workbench_.SetWindow(canvas_.width(), canvas_.height(), production_->length.endMs);
  if (!options_.inspect.empty() && !workbench_.Inspect(options_.inspect, &error)) {
    std::fprintf(stderr, "%s--inspect %s: %s\n", kPrefix, options_.inspect.c_str(), error.c_str());
    return 2;
  }

  const bool watching = !options_.inputs.show.empty() || !options_.inputs.music.empty();
  worker_ = std::make_unique<BuildWorker>(options_.inputs, firstOk ? song_ : nullptr, musicFiles);
  if (watching) {
    watcher_ = std::make_unique<FileWatcher>(
        [this](const std::vector<std::string>& changed, Clock::time_point at) { worker_->Request(changed, at); });
    if (!watcher_->Start(&error)) {
      std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
      return 1;
    }
    watcher_->SetFiles(watched);
  }
  return 0;
}

bool LivePreview::StartClock(int* clockMs) {
  const std::string& at = options_.at;
  if (at.empty()) return true;
  MusicPosition position;
  if (ParseMusicPosition(at, position)) {
    std::string why;
    const std::optional<int> ms = song_->clock.TimeAt(position, &why);
    if (!ms) {
      std::fprintf(stderr, "%s--at %s: %s\n", kPrefix, at.c_str(), why.c_str());
      return false;
    }
    *clockMs = *ms;
    return true;
  }
  *clockMs = std::stoi(at);  // checked when the options were read
  return true;
}

void LivePreview::Seek(int clockMs) {
  clockMs = std::clamp(clockMs, 0, production_->length.endMs - 1);
  music_->SeekTo(clockMs);
  warmUp_ = true;
  Status("at %s", Where(clockMs).c_str());
}

std::optional<int> LivePreview::SeekTarget(TransportKey key, int fromMs) const {
  const MusicMap& map = song_->map;
  switch (key) {
    case TransportKey::kRowBack: return map.RowStep(fromMs, -1);
    case TransportKey::kRowForward: return map.RowStep(fromMs, 1);
    case TransportKey::kPatternBack: return map.OrderStep(fromMs, -1);
    case TransportKey::kPatternForward: return map.OrderStep(fromMs, 1);
    case TransportKey::kSecondBack: return fromMs - 1000;
    case TransportKey::kSecondForward: return fromMs + 1000;
    case TransportKey::kHome: return 0;
    default: return std::nullopt;
  }
}

std::optional<KeyLine> LivePreview::NextKey(bool seeksOnly) {
  if (!windowKeys_.empty()) {
    if (seeksOnly && !IsSeekKey(windowKeys_.front())) return std::nullopt;
    const TransportKey key = windowKeys_.front();
    windowKeys_.pop_front();
    return KeyLine{key, {}};
  }
  return stdinKeys_ ? stdinKeys_->Next(seeksOnly) : std::nullopt;
}

void LivePreview::HandleLine(const KeyLine& line) {
  if (line.key) return HandleKey(*line.key);
  std::string why;
  const std::optional<WorkbenchCommand> command = ParseWorkbenchCommand(line.text, &why);
  if (!command || !workbench_.HandleCommand(*command)) std::fprintf(stderr, "%s--keys: %s\n", kPrefix, why.c_str());
}

void LivePreview::HandleKey(TransportKey key) {
  const int clockMs = music_->ClockMs();
  if (std::optional<int> target = SeekTarget(key, clockMs)) {
    // A backlog of seeks behind this one is merged: only where they lead matters, and the song is
    // played up to it once (each seek plays it again from the start).
    const size_t queued = windowKeys_.size() + (stdinKeys_ ? stdinKeys_->Queued() : 0);
    while (std::optional<KeyLine> next = queued >= kSeekBacklog ? NextKey(true) : std::nullopt) {
      if (next->key == TransportKey::kQuit) {
        quit_ = true;
        return;
      }
      target = SeekTarget(*next->key, std::clamp(*target, 0, kShowEndMs - 1));
    }
    Seek(*target);
    return;
  }
  switch (key) {
    case TransportKey::kPause:
      if (music_->paused()) {
        music_->Resume();
        Status("playing at %s", Where(clockMs).c_str());
      } else {
        music_->Pause();
        const int held = music_->ClockMs();
        Status("paused at %s", Where(held).c_str());
      }
      break;
    case TransportKey::kLoopStart: SetLoopStart(shownClockMs_); break;
    case TransportKey::kLoopEnd: SetLoopEnd(shownClockMs_); break;
    case TransportKey::kLoopClear:
      loopStart_.reset();
      loopEnd_.reset();
      Status("loop cleared");
      break;
    case TransportKey::kPanel: content_.panel = !content_.panel; break;
    case TransportKey::kQuit: quit_ = true; break;
    default: break;  // the seeks, above
  }
}

void LivePreview::ApplyBuild(BuildWorker::Result result) {
  PreviewBuild& build = result.build;
  if (watcher_) watcher_->SetFiles(build.filesRead);
  ++reloads_;
  reloadStarted_ = result.requestedAt;
  reloadFailed_ = false;
  // A failed build's bar holds its messages until the next save; a good one's its warnings.
  auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    content_.error = message;
    content_.errors.clear();
    content_.warnings.clear();
    reloadFailed_ = true;
  };
  if (!build.ok) {
    for (const std::string& message : build.messages)
      if (message != build.firstMessage) std::fprintf(stderr, "%s\n", message.c_str());
    fail(build.firstMessage);
    if (!build.messages.empty()) content_.error.clear();
    content_.errors = build.messages;
    return;
  }
  for (const std::string& warning : build.warnings) std::fprintf(stderr, "%s\n", warning.c_str());

  // The new version is painted here; meanwhile the old one keeps playing, tagged "loading".
  // Between operations the window is served: a quit ends the preview there, and a newer good build
  // supersedes this one, whose remaining operations are then skipped (the loader reads
  // paintTextures before each one) and whose result is dropped.
  std::string error;
  // A timeline edit keeps the textures, meshes and display lists of the version playing; a page
  // edit also paints the pages that changed again, in place.
  std::unique_ptr<Production> next;
  reloadNote_.clear();
  if (OnlyTimelineDiffers(blob_, build.blob)) {
    next = RebuildTimeline(*production_, build.blob, &error);
    if (next) reloadNote_ = " (timeline only)";
  } else if (const auto pages = ChangedPagesAlone(blob_, build.blob)) {
    if (RepaintPages(*production_, build.blob, *pages, &error)) next = RebuildTimeline(*production_, build.blob, &error);
    if (next) reloadNote_ = pages->size() == 1 ? " (1 page painted)" : " (" + std::to_string(pages->size()) + " pages painted)";
  }
  if (!next) {
    next = LoadVersion(build.blob, &error);
    if (!next && error.empty()) {
      --reloads_;  // superseded: the newer build is told instead
      reloadStarted_.reset();
      return;
    }
  }
  if (!next) {
    const std::string name = options_.inputs.show.empty() ? "the production" : options_.inputs.show;
    return fail(name + ": " + error);
  }
  ReleaseShowProduction(*production_);
  production_ = std::move(next);
  blob_ = std::move(build.blob);
  workbench_.SetProduction(*production_, build.index, options_.inputs.show);
  UseNewProduction(render_, ShowSize{options_.width, options_.height});
  if (build.song != song_) {
    if (!music_->Play(build.song->module, music_->ClockMs(), &error)) return fail(error);
    song_ = build.song;
  }
  content_.error.clear();
  content_.errors.clear();
  content_.warnings = build.warnings;
  warmUp_ = true;
}

// A full load of a new version. Null with `error` empty when a newer good build superseded it
// part way, and with the reason when it does not load.
std::unique_ptr<Production> LivePreview::LoadVersion(const std::vector<uint8_t>& blob, std::string* error) {
  content_.loading = true;
  Clock::time_point lastFrame{};
  LoadOptions loadOptions;
  bool superseded = false;
  loadOptions.progress = [&](float) {
    if (ElapsedMs(lastFrame) < kLoadingFrameMs) return;
    lastFrame = Clock::now();
    PollWindow();
    if (quit_) QuitDuringLoad();
    if (!superseded && worker_->HasGoodResult()) {
      superseded = true;
      loadOptions.paintTextures = false;
    }
    DrawFrame(music_->ClockMs());
    ShowOnWindow();
  };
  loadOptions.progress(0);
  auto next = std::make_unique<Production>();
  const bool loaded = LoadShowProduction(*next, blob.data(), blob.size(), loadOptions, error);
  content_.loading = false;
  if (superseded) {
    ReleaseShowProduction(*next);
    error->clear();
    return nullptr;
  }
  return loaded ? std::move(next) : nullptr;
}

// What became of the watching: on stderr, in --status, and, while watching is impossible, in the bar.
void LivePreview::ShowWatchNotice(const FileWatcher::Notice& notice) {
  std::fprintf(stderr, "%s%s\n", kPrefix, notice.message.c_str());
  Status("%s", notice.message.c_str());
  if (notice.problem) {
    content_.error = watchProblem_ = notice.message;
  } else if (!watchProblem_.empty() && content_.error == watchProblem_) {
    content_.error.clear();
    watchProblem_.clear();
  }
}

void LivePreview::DrawFrame(int clockMs) {
  const Clock::time_point start = Clock::now();
  const TimelineEntry* timeline = workbench_.TimelineToDraw(*production_);
  if (warmUp_) {
    DrawWarmedUpFrame(render_, timeline, clockMs, production_->length.loopMs);
  } else {
    DrawShowFrame(render_, timeline, clockMs, production_->length.loopMs);
  }
  warmUp_ = false;
  shownClockMs_ = clockMs;
  glFinish();
  frameMs_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (content_.panel) {
    char line[96];
    content_.panelLines.clear();
    std::snprintf(line, sizeof line, "clock %d ms%s", clockMs, music_->paused() ? "  (paused)" : "");
    content_.panelLines.push_back(line);
    std::snprintf(line, sizeof line, "timeline %d ms", TimelineTimeMs(clockMs, production_->length.loopMs));
    content_.panelLines.push_back(line);
    content_.panelLines.push_back("music " + song_->map.PositionText(clockMs));
    std::snprintf(line, sizeof line, "frame %.1f ms", frameMs_);
    content_.panelLines.push_back(line);
    if (loopStart_ && loopEnd_ && *loopEnd_ > *loopStart_)
      content_.panelLines.push_back("loop " + song_->map.PositionText(*loopStart_) + " to " +
                                    song_->map.PositionText(*loopEnd_));
    if (content_.loading) content_.panelLines.push_back("loading");
  }
}

// The picture scaled onto the window, the preview's own drawing over it, and the swap.
void LivePreview::ShowOnWindow() {
  canvas_.PresentPicture();
  if (!options_.clean) overlay_.Draw(canvas_.width(), canvas_.height(), content_);
  workbench_.SetMarginBelow(options_.clean ? 0 : overlay_.barHeight());
  workbench_.Draw();
  display_->SwapBuffers();
  canvas_.BeginPicture();
}

void LivePreview::Present() {
  std::this_thread::sleep_for(std::chrono::milliseconds(kFrameSleepMs));
  ShowOnWindow();
  if (reloadStarted_) {
    if (reloadFailed_) Status("failed %d in %d ms", reloads_, ElapsedMs(*reloadStarted_));
    else Status("reloaded %d in %d ms%s", reloads_, ElapsedMs(*reloadStarted_), reloadNote_.c_str());
    reloadStarted_.reset();
  }
  if (!pendingStatus_.empty()) {
    for (const std::string& line : pendingStatus_) std::printf("%s\n", PrintableText(line).c_str());
    std::fflush(stdout);
    pendingStatus_.clear();
  }
}

void LivePreview::ScrubTo(int clockMs) {
  music_->SeekTo(clockMs);
  warmUp_ = true;
  Status("scrub at %s (sound silent)", Where(clockMs).c_str());
}

void LivePreview::SetLoopStart(int clockMs) {
  loopStart_ = clockMs;
  Status("loop start at %s", Where(clockMs).c_str());
}

void LivePreview::SetLoopEnd(int clockMs) {
  loopEnd_ = clockMs;
  Status("loop end at %s", Where(clockMs).c_str());
}

std::optional<int> LivePreview::ClockOf(const std::string& position, std::string* why) const {
  MusicPosition musical;
  if (ParseMusicPosition(position, musical)) return song_->clock.TimeAt(musical, why);
  char* end = nullptr;
  const long ms = std::strtol(position.c_str(), &end, 10);
  const int endMs = production_->length.endMs;
  if (position.empty() || *end != 0 || ms < 0 || ms >= endMs) {
    if (why) *why = "not milliseconds from 0 to " + std::to_string(endMs - 1) + " or a position such as 4:0";
    return std::nullopt;
  }
  return static_cast<int>(ms);
}

void LivePreview::PollWindow() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      quit_ = true;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && canvas_.UpdateSize())
      workbench_.SetWindow(canvas_.width(), canvas_.height(), production_->length.endMs);
    if (workbench_.HandleEvent(event)) continue;
    if (event.type == SDL_KEYDOWN) {
      if (auto key = KeyFromSdl(event.key.keysym.sym, event.key.keysym.mod)) {
        if (*key == TransportKey::kQuit) quit_ = true;  // at once, ahead of queued keys
        windowKeys_.push_back(*key);
      }
    }
  }
  if (stdinKeys_ && stdinKeys_->QuitRequested()) quit_ = true;
}

void LivePreview::Loop() {
  while (!quit_) {
    PollWindow();
    if (quit_) break;
    // One key a frame (a run of seeks counts as one), so that each one's effect is drawn before
    // the next.
    if (std::optional<KeyLine> line = NextKey(false)) HandleLine(*line);
    if (quit_) break;
    if (auto result = worker_->Take()) ApplyBuild(std::move(*result));
    if (watcher_)
      for (const FileWatcher::Notice& notice : watcher_->TakeNotices()) ShowWatchNotice(notice);

    int clockMs = music_->ClockMs();
    const bool looping = loopStart_ && loopEnd_ && *loopEnd_ > *loopStart_;
    // The loop's start is kept ready, so going back to it is one switch.
    if (looping) music_->PrepareAhead(*loopStart_);
    if (!music_->paused()) {
      if (looping && clockMs >= *loopEnd_) {
        Seek(*loopStart_);
        clockMs = music_->ClockMs();
      } else if (clockMs >= production_->length.endMs) {
        Seek(0);  // the show has ended: it starts over
        clockMs = music_->ClockMs();
      }
    }
    DrawFrame(clockMs);
    Present();
  }
}

int LivePreview::Run() {
  if (const int status = StartUp()) return status;
  Loop();
  display_->RestoreDesktop();
  return 0;
}

}  // namespace

int RunPreview(const PreviewOptions& options) {
  // SIGINT, SIGTERM and SIGHUP keep their default action, so that they end the preview at once,
  // loading or not, with the status of the signal (SDL would turn them into a quit event that a
  // load in progress does not see, and the exit status would be 0).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  LivePreview preview(options);
  return preview.Run();
}

}  // namespace vantoris::preview
