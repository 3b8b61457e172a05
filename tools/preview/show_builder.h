// Turns the preview's inputs into a playable version: the production source compiled (or a blob
// checked), the score composed (or a module read), and the music's clock map. Runs on its own
// thread, so the picture never waits for a compile; the drawing thread takes finished versions.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "authoring/music_clock.h"
#include "authoring/source_index.h"
#include "preview/music_map.h"
#include "preview/preview_music.h"

namespace vantoris::preview {

struct PreviewInputs {
  std::string show;   // production source (.yaml, .yml) or blob; empty: the embedded production
  std::string music;  // score or XM module; empty: the embedded module
  bool musicIsScore = false;
  bool ShowIsSource() const;
};

// A module with what the preview needs to find its way in it.
struct PreviewSong {
  ModuleBytes module;
  MusicClock clock;  // the production compiler's positions
  MusicMap map;      // every tick over the show's length
};

struct PreviewBuild {
  bool ok = false;
  std::string firstMessage;           // the first error, as the compiler reports it, when not ok
  std::vector<std::string> messages;  // every error and warning of a build that failed, in source order
  std::vector<std::string> warnings;  // of a build that succeeded
  std::vector<uint8_t> blob;          // the production
  SourceIndex index;                  // its names and lines (empty for a blob)
  std::shared_ptr<const PreviewSong> song;  // the music; the previous one when it did not change
  bool songChanged = false;
  std::vector<std::string> filesRead;  // everything the next build depends on (to watch)
};

// One build. `previousSong` is reused when no file of the music is among `changed` (null: build
// it). Files named in `changed` are compared as given.
PreviewBuild BuildPreview(const PreviewInputs& inputs, const std::set<std::string>& changed,
                          const std::shared_ptr<const PreviewSong>& previousSong,
                          const std::vector<std::string>& previousMusicFiles);

// Builds on request on its own thread. Requests that come while a build runs are gathered into the
// next one; a finished build waits until the drawing thread takes it (a newer one replaces it).
class BuildWorker {
 public:
  using Clock = std::chrono::steady_clock;
  struct Result {
    PreviewBuild build;
    Clock::time_point requestedAt;  // the first save this build answers
  };

  explicit BuildWorker(PreviewInputs inputs, std::shared_ptr<const PreviewSong> song,
                       std::vector<std::string> musicFiles);
  ~BuildWorker();

  void Request(const std::vector<std::string>& changed, Clock::time_point at);
  std::optional<Result> Take();
  // Waits until a result is ready or `timeout` passes.
  bool WaitForResult(std::chrono::milliseconds timeout);
  // Whether a good build is ready that a load still in progress would be superseded by.
  bool HasGoodResult();

 private:
  void Run();

  PreviewInputs inputs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<std::string> requested_;
  std::optional<Clock::time_point> requestedAt_;
  std::optional<Result> result_;
  bool stop_ = false;
  // The music of the newest build (used on this thread only).
  std::shared_ptr<const PreviewSong> song_;
  std::vector<std::string> musicFiles_;
  std::thread thread_;
};

// The music files a build of these inputs read (the score and its samples, or the module).
std::vector<std::string> MusicFilesOf(const PreviewInputs& inputs, const PreviewBuild& build);

}  // namespace vantoris::preview
