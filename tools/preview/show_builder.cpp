/*
 * Builds a version of the show in two steps, the music first and then the production, because
 * compiling a source needs the music's clock. BuildWorker repeats this on its own thread: Request
 * gathers file names, Run builds with the mutex released, and Take hands the finished version
 * over. The song and its file list pass from one build to the next, so a save that touches no
 * music file skips composing. Input files are listed before they are read, so one that fails to
 * read is still watched.
 */
#include "preview/show_builder.h"

#include <filesystem>
#include <new>

#include "authoring/production_compiler.h"
#include "data/embedded.h"
#include "authoring/production_check.h"
#include "compose/score_reader.h"
#include "io/input_file.h"
#include "shell/show_clock.h"

namespace vantoris::preview {

namespace {

// The map reaches past the show's end so that stepping near it still finds rows.
constexpr int kMapLengthMs = kShowEndMs + 10000;

// The size test comes first, since the subtraction would wrap round for a text shorter than the
// suffix.
bool EndsWith(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

// Gives a file one spelling, so that "a/../b.yaml" and "b.yaml" compare equal. Symbolic links are
// not resolved, and a path that cannot be made absolute is kept as given.
std::string Normal(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

// The music: composed, read or embedded, with its clock and map. False with the first message.
bool BuildSong(const PreviewInputs& inputs, PreviewSong& song, std::vector<std::string>& filesRead,
               std::string& message) {
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  if (inputs.music.empty()) {
    bytes->assign(musicModule.data, musicModule.data + musicModule.size);
  } else if (inputs.musicIsScore) {
    filesRead.push_back(inputs.music);
    ScoreError error;
    if (!ComposeScoreFile(inputs.music, *bytes, error, &filesRead)) {
      message = error.Text();
      return false;
    }
  } else {
    filesRead.push_back(inputs.music);
    if (!ReadInputFile(inputs.music, kModuleInput, bytes.get(), &message)) return false;
  }
  std::string why;
  const std::string name = inputs.music.empty() ? "the embedded module" : inputs.music;
  // Fills the clock together with the map, from the same bytes; this is the clock the production
  // is compiled against.
  if (!song.map.Build(bytes->data(), bytes->size(), kMapLengthMs, &song.clock, &why)) {
    message = name + ": " + why;
    return false;
  }
  song.module = std::move(bytes);
  return true;
}

bool BuildProductionBlob(const PreviewInputs& inputs, const MusicClock& clock, PreviewBuild& build) {
  if (inputs.show.empty()) {
    build.blob.assign(productionData.data, productionData.data + productionData.size);
    return true;
  }
  build.filesRead.push_back(inputs.show);
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(inputs.show, inputs.ShowIsSource() ? kSourceInput : kProductionInput, &bytes, &build.firstMessage))
    return false;
  if (inputs.ShowIsSource()) {
    CompileOptions options;
    options.music = &clock;
    CompiledProduction compiled;
    const bool ok = CompileProductionSource(std::string(bytes.begin(), bytes.end()), options, compiled);
    for (const SourceDiagnostic& d : compiled.diagnostics) {
      if (d.severity == SourceDiagnostic::kError && build.firstMessage.empty())
        build.firstMessage = d.ToString(inputs.show);
      if (d.severity == SourceDiagnostic::kWarning) build.warnings.push_back(d.ToString(inputs.show));
      build.messages.push_back(d.ToString(inputs.show));
    }
    if (!ok) {
      if (build.firstMessage.empty()) build.firstMessage = inputs.show + ": error: the source does not compile";
      return false;
    }
    build.blob = std::move(compiled.blob);
    build.index = std::move(compiled.index);
    return true;
  }
  std::vector<ProductionDiagnostic> diagnostics;
  if (!CheckProduction(bytes.data(), bytes.size(), diagnostics)) {
    for (const ProductionDiagnostic& d : diagnostics) {
      if (d.severity != ProductionDiagnostic::kError) continue;
      build.firstMessage = inputs.show + ": " + d.ToString();
      break;
    }
    return false;
  }
  build.blob = std::move(bytes);
  return true;
}

}  // namespace

bool PreviewInputs::ShowIsSource() const { return EndsWith(show, ".yaml") || EndsWith(show, ".yml"); }

std::vector<std::string> MusicFilesOf(const PreviewInputs& inputs, const PreviewBuild& build) {
  std::vector<std::string> files;
  // What is not the show counts as music. That holds after a failed song build too, where
  // BuildPreview adds the show to the list itself.
  for (const std::string& file : build.filesRead)
    if (file != inputs.show) files.push_back(file);
  return files;
}

// Names in `previousMusicFiles` are normalised here but those in `changed` are not, so the caller
// must pass them as Normal returns them, as Request does. Without a previous song the music is
// built whatever changed.
PreviewBuild BuildPreview(const PreviewInputs& inputs, const std::set<std::string>& changed,
                          const std::shared_ptr<const PreviewSong>& previousSong,
                          const std::vector<std::string>& previousMusicFiles) {
  PreviewBuild build;
  bool musicChanged = !previousSong;
  for (const std::string& file : previousMusicFiles) musicChanged = musicChanged || changed.count(Normal(file)) > 0;
  if (musicChanged) {
    auto song = std::make_shared<PreviewSong>();
    if (!BuildSong(inputs, *song, build.filesRead, build.firstMessage)) {
      // Still watch the show's source, so the next save of either is seen.
      if (!inputs.show.empty()) build.filesRead.push_back(inputs.show);
      return build;
    }
    build.song = std::move(song);
    build.songChanged = true;
  } else {
    // BuildSong did not run, so its file list is carried over; without it the music would drop out
    // of the files to watch and later saves of it would go unnoticed.
    build.song = previousSong;
    build.filesRead = previousMusicFiles;
  }
  build.ok = BuildProductionBlob(inputs, build.song->clock, build);
  return build;
}

BuildWorker::BuildWorker(PreviewInputs inputs, std::shared_ptr<const PreviewSong> song,
                         std::vector<std::string> musicFiles)
    : inputs_(std::move(inputs)), song_(std::move(song)), musicFiles_(std::move(musicFiles)) {
  // Started in the body, once the members that Run uses are initialised.
  thread_ = std::thread(&BuildWorker::Run, this);
}

// A build under way is not interrupted: Run looks at stop_ only when it waits again, so the join
// can last as long as that build.
BuildWorker::~BuildWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void BuildWorker::Request(const std::vector<std::string>& changed, Clock::time_point at) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& file : changed) requested_.insert(Normal(file));
    // The earliest unanswered save keeps its time: saves at 100 ms and 140 ms give one build
    // stamped 100. This value is also what Run waits for, so even an empty list asks for a build.
    if (!requestedAt_) requestedAt_ = at;
  }
  wake_.notify_all();
}

std::optional<BuildWorker::Result> BuildWorker::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Result> result = std::move(result_);
  // A moved-from optional still holds a value, so without the reset the same result would seem
  // ready again.
  result_.reset();
  return result;
}

bool BuildWorker::HasGoodResult() {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_ && result_->build.ok;
}

bool BuildWorker::WaitForResult(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Requests and results share wake_, so the predicate ignores wake-ups meant for Run. Stopping
  // ends the wait as well, and then the answer is false unless a result is there.
  return wake_.wait_for(lock, timeout, [&] { return result_.has_value() || stop_; }) && result_.has_value();
}

void BuildWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || requestedAt_.has_value(); });
    if (stop_) return;
    const std::set<std::string> changed = std::move(requested_);
    requested_.clear();
    const Clock::time_point at = *requestedAt_;
    requestedAt_.reset();
    // Building without the lock lets Request and Take go on meanwhile; what is requested now waits
    // for the next round.
    lock.unlock();

    PreviewBuild build;
    try {
      build = BuildPreview(inputs_, changed, song_, musicFiles_);
    } catch (const std::bad_alloc&) {
      // What plays goes on; the files stay watched, so the next save is tried afresh.
      build = PreviewBuild{};
      build.song = song_;
      build.filesRead = musicFiles_;
      if (!inputs_.show.empty()) build.filesRead.push_back(inputs_.show);
      build.firstMessage = "vantoris-tool preview: there is not enough memory to build this version";
    }
    // A failed music build (no song) is tried again with the next save.
    song_ = build.song;
    // Must be read before the build is moved into result_ below.
    musicFiles_ = MusicFilesOf(inputs_, build);

    lock.lock();
    // A result the drawing thread has not taken yet is replaced, but its music change is kept.
    const bool songChanged = build.songChanged || (result_ && result_->build.songChanged);
    // The replaced result's save was never shown, so its time stands: one from 100 ms replaced by
    // one from 300 ms leaves 100.
    const Clock::time_point first = result_ ? std::min(result_->requestedAt, at) : at;
    result_ = Result{std::move(build), first};
    result_->build.songChanged = songChanged;
    wake_.notify_all();
  }
}

}  // namespace vantoris::preview
