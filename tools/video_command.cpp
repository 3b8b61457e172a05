// vantoris-tool video: the show rendered offline to an MP4 file (H.264 and AAC through ffmpeg), or
// to a PNG sequence and a WAV file, frame-exact with what the live program shows at each moment.
//
// Frame i of the video is at real time i / fps. Its picture is drawn at the clock the live loop
// reads then (the song time of the block being heard, plus 20 ms), and the sound is the song mixed
// through the same blocks as the live stream. The whole run ends with the first frame whose clock
// reaches the production's end; --from and --to pick the frames whose clock lies in a window (clock
// milliseconds or musical positions).
// --smooth places each frame at the song time heard at its moment instead. --jobs draws the window
// in pieces side by side, one process and OpenGL context each, and joins them.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_folder.h"
#include "headless_show.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "render_progress.h"
#include "show_inputs.h"
#include "tool_commands.h"
#include "video/frame_loop.h"
#include "video/show_run.h"
#include "video/video_encoder.h"
#include "io/wav_file.h"
#include "video_pieces.h"

namespace vantoris::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantoris-tool video [--size WxH] [--fps N] [--from T] [--to T] [--smooth] [--jobs N] "
    "[--out FILE.mp4 | --frames-dir DIR] [--production SHOW.yaml|SHOW.bin] [--module MUSIC.xm|MUSIC.score]";
constexpr int kMaxFps = 240;
constexpr int kMaxJobs = 64;
constexpr const char* kSoundFileName = "sound.wav";
constexpr const char* kClockFileName = "clocks.txt";

struct Options {
  ShowSize size;
  int fps = kShowVideoFps;
  std::string from, to;  // clock times as written; empty: the start, the end of the run
  std::string out = "vantoris.mp4";
  bool outGiven = false;
  std::string framesDir;
  std::string production;
  std::string module;
  bool smooth = false;
  int jobs = 0;  // 0: DefaultJobs
};

bool ParseWhole(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const int64_t v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// Returns 0 when the options are usable, else the exit status after printing why.
int ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--smooth") {
      o.smooth = true;
      continue;
    }
    const bool known = option == "--size" || option == "--fps" || option == "--from" || option == "--to" ||
                       option == "--out" || option == "--frames-dir" || option == "--production" ||
                       option == "--module" || option == "--score" || option == "--jobs";
    if (!known) {
      std::fprintf(stderr, "vantoris-tool video: unknown option '%s' (%s)\n", argv[i], kUsage);
      return 2;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "vantoris-tool video: %s needs a value (%s)\n", argv[i], kUsage);
      return 2;
    }
    const std::string value = argv[++i];
    std::string error;
    int64_t number = 0;
    if (option == "--size") {
      if (!ParseShowSize(value, o.size, error)) {
        std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
        return 2;
      }
    } else if (option == "--fps") {
      if (!ParseWhole(value, 1, kMaxFps, &number)) {
        std::fprintf(stderr, "vantoris-tool video: --fps: '%s' is not a whole number of frames per second from 1 to %d\n",
                     value.c_str(), kMaxFps);
        return 2;
      }
      o.fps = static_cast<int>(number);
    } else if (option == "--from" || option == "--to") {
      (option == "--from" ? o.from : o.to) = value;
    } else if (option == "--jobs") {
      if (!ParseWhole(value, 1, kMaxJobs, &number)) {
        std::fprintf(stderr, "vantoris-tool video: --jobs: '%s' is not a whole number of processes from 1 to %d\n", value.c_str(),
                     kMaxJobs);
        return 2;
      }
      o.jobs = static_cast<int>(number);
    } else if (option == "--out") {
      o.out = value;
      o.outGiven = true;
    } else if (option == "--frames-dir") {
      o.framesDir = value;
    } else if (option == "--production") {
      o.production = value;
    } else {
      o.module = value;
    }
  }
  if (o.outGiven && !o.framesDir.empty()) {
    std::fprintf(stderr, "vantoris-tool video: --out and --frames-dir exclude each other (%s)\n", kUsage);
    return 2;
  }
  return 0;
}

// While an encoder runs, an interruption stops it before its file is removed (io/output_file.h),
// so that it does not finish the file afterwards.
class EncoderStoppedWhenInterrupted {
 public:
  explicit EncoderStoppedWhenInterrupted(pid_t encoder) : slot_(StopWhenInterrupted(encoder, SIGKILL)) {}
  ~EncoderStoppedWhenInterrupted() { ForgetStopWhenInterrupted(slot_); }
  EncoderStoppedWhenInterrupted(const EncoderStoppedWhenInterrupted&) = delete;
  EncoderStoppedWhenInterrupted& operator=(const EncoderStoppedWhenInterrupted&) = delete;

 private:
  int slot_;
};

// Files of a run that an interruption removes, for as long as this holds them.
class RemovedWhenInterrupted {
 public:
  RemovedWhenInterrupted() = default;
  RemovedWhenInterrupted(const RemovedWhenInterrupted&) = delete;
  RemovedWhenInterrupted& operator=(const RemovedWhenInterrupted&) = delete;
  ~RemovedWhenInterrupted() {
    for (int slot : slots_) ForgetWhenInterrupted(slot);
  }
  void Add(const std::string& path) { slots_.push_back(RemoveWhenInterrupted(path)); }

 private:
  std::vector<int> slots_;
};

// The output can be written: "-", a device or pipe (written in place), or a name in a folder that
// takes new files; not a folder. Checked before the long render; links are followed.
bool CheckOutputPath(const std::string& out) {
  if (out == "-") return true;
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::weakly_canonical(out, ec);
  const std::filesystem::file_status status = std::filesystem::status(ec ? std::filesystem::path(out) : target, ec);
  if (std::filesystem::is_directory(status)) {
    std::fprintf(stderr, "vantoris-tool video: %s: is a folder, not a file name\n", out.c_str());
    return false;
  }
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return true;
  std::filesystem::path folder = (ec ? std::filesystem::path(out) : target).parent_path();
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder, ec)) {
    std::fprintf(stderr, "vantoris-tool video: %s: cannot write there: %s is not a folder\n", out.c_str(), folder.c_str());
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, "vantoris-tool video: %s: cannot write in %s (%s)\n", out.c_str(), folder.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

std::string Describe(const Options& o, FrameWindow window, size_t pieces) {
  char text[200];
  std::snprintf(text, sizeof text, "%dx%d at %d fps%s, %.3f s of the show from frame %lld (%.3f s)", o.size.width,
                o.size.height, o.fps, o.smooth ? " (smooth)" : "", static_cast<double>(window.count()) / o.fps,
                static_cast<long long>(window.first), static_cast<double>(window.first) / o.fps);
  std::string what = text;
  if (pieces > 1) what += " in " + std::to_string(pieces) + " pieces side by side";
  return what;
}

std::string PngName(int64_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
  return name;
}

// Draws `window` on a headless context of its own and writes each frame as a PNG file in the folder.
bool RenderWindowToFolder(const Options& o, const ProductionSource& source, const ShowRun& run, FrameWindow window,
                          const FrameProgress& update, FrameTimes* times, std::string* error) {
  HeadlessShow show;
  if (!PrepareHeadlessShow("video", source, o.size, &show)) return false;
  const std::filesystem::path folder(o.framesDir);
  std::vector<uint8_t> screen(static_cast<size_t>(o.size.width) * o.size.height * 4);  // the writer's own
  const FrameSink sink = [&](int64_t frame, const uint8_t* bottomUp, std::string* why) {
    ToScreenRows(bottomUp, o.size.width, o.size.height, screen.data());
    return WritePng((folder / PngName(frame)).string(), o.size.width, o.size.height, screen.data(), why);
  };
  return DrawShowFrames(*show.display, *show.state, *show.production, run, window, sink, update, times, error);
}

// Draws `window` on a headless context of its own into the encoder `settings` describe.
bool RenderWindowToEncoder(const Options& o, const ProductionSource& source, const ShowRun& run, FrameWindow window,
                           const EncoderSettings& settings, const FrameProgress& update, FrameTimes* times,
                           std::string* error) {
  HeadlessShow show;
  if (!PrepareHeadlessShow("video", source, o.size, &show)) return false;
  std::unique_ptr<VideoEncoder> encoder = VideoEncoder::Start(settings, error);
  if (!encoder) return false;
  const EncoderStoppedWhenInterrupted stopped(encoder->pid());
  const FrameSink sink = [&](int64_t, const uint8_t* bottomUp, std::string* why) {
    return encoder->WriteFrame(bottomUp, why);
  };
  bool ok = DrawShowFrames(*show.display, *show.state, *show.production, run, window, sink, update, times, error);
  const auto finishing = std::chrono::steady_clock::now();
  if (ok) ok = encoder->Finish(error);
  if (times) times->waitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - finishing).count();
  return ok;
}

// In a piece's process: messages go to the piece's report instead of the terminal, so that the
// parent prints one line for the whole run.
class PieceMessages {
 public:
  PieceMessages() : file_(std::tmpfile()) {
    if (file_) dup2(fileno(file_), STDERR_FILENO);
  }
  // The last line written, without the command's prefix.
  void Report(const std::string& error, PieceReport& report) const {
    std::string last = error;
    if (last.empty() && file_) {
      std::fflush(stderr);
      std::rewind(file_);
      std::string line;
      for (int c; (c = std::fgetc(file_)) != EOF;) {
        if (c != '\n') {
          line += static_cast<char>(c);
        } else if (!line.empty()) {
          last = line;
          line.clear();
        }
      }
      if (!line.empty()) last = line;
      if (last.rfind("vantoris-tool video: ", 0) == 0) last.erase(0, 7);
    }
    std::snprintf(report.error, sizeof report.error, "%s", last.c_str());
  }

 private:
  FILE* file_;
};

std::string PiecePath(const std::string& partial, int piece) {
  return partial + ".piece" + std::to_string(piece) + ".mp4";
}

// An ffmpeg concat list of the pieces, named relative to the list, which lies beside them, each
// with its length, so that each piece's times follow on from the one before exactly.
std::string PiecesList(const std::string& partial, const std::vector<FrameWindow>& pieces, int fps) {
  std::string list = "ffconcat version 1.0\n";
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string name = std::filesystem::path(PiecePath(partial, static_cast<int>(i))).filename().string();
    std::string quoted;
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    char duration[64];
    std::snprintf(duration, sizeof duration, "duration %.6f\n", static_cast<double>(pieces[i].count()) / fps);
    list += "file '" + quoted + "'\n" + duration;
  }
  return list;
}

// Draws the pieces side by side; `renderPiece` runs in each piece's process.
bool RenderInPieces(const std::vector<FrameWindow>& pieces, RenderProgress& progress, FrameTimes* times,
                    std::string* error,
                    const std::function<bool(int, FrameWindow, const FrameProgress&, FrameTimes*, std::string*)>& renderPiece) {
  const PieceRenderer render = [&](int piece, FrameWindow window, PieceReport& report) {
    PieceMessages messages;
    const FrameProgress update = [&](int64_t done, int64_t, const FrameTimes&) {
      report.framesDone.store(done, std::memory_order_relaxed);
    };
    std::string why;
    if (renderPiece(piece, window, update, &report.times, &why)) return true;
    messages.Report(why, report);
    return false;
  };
  // An interruption stops the pieces' processes, and so lets them clean up after themselves, before
  // the files are removed; each piece's process cleans up only its own files.
  std::vector<int> stopSlots;
  const auto started = [&](int, pid_t child) { stopSlots.push_back(StopWhenInterrupted(child, SIGTERM)); };
  const bool ok = RenderPieces(pieces, render, started, ForgetEverythingWhenInterrupted, progress, times, error);
  for (int slot : stopSlots) ForgetStopWhenInterrupted(slot);
  return ok;
}

int RenderToFolder(const Options& o, const ProductionSource& source, const ShowRun& run, FrameWindow window,
                   const std::vector<int16_t>& sound, const std::vector<FrameWindow>& pieces) {
  std::string error;
  const std::filesystem::path folder(o.framesDir);
  if (!WriteWav((folder / kSoundFileName).string(), run.sampleRate, sound.data(),
                static_cast<int64_t>(sound.size() / 2), &error)) {
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  // Which moment and clock each picture shows, one frame a line.
  std::string clocks = "# frame real_time_ms clock_ms\n";
  for (int64_t frame = window.first; frame < window.end; ++frame) {
    char line[64];
    std::snprintf(line, sizeof line, "%lld %lld %d\n", static_cast<long long>(frame),
                  static_cast<long long>(frame * 1000 / o.fps), run.clockMs[static_cast<size_t>(frame)]);
    clocks += line;
  }
  if (!WriteOutputFile((folder / kClockFileName).string(), std::vector<uint8_t>(clocks.begin(), clocks.end()),
                           &error)) {
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  RenderProgress progress("video");
  FrameTimes times;
  bool ok;
  if (pieces.size() > 1) {
    ok = RenderInPieces(pieces, progress, &times, &error,
                        [&](int, FrameWindow piece, const FrameProgress& update, FrameTimes* t, std::string* why) {
                          return RenderWindowToFolder(o, source, run, piece, update, t, why);
                        });
  } else {
    const FrameProgress update = [&](int64_t done, int64_t total, const FrameTimes& t) { progress.Update(done, total, t); };
    ok = RenderWindowToFolder(o, source, run, window, update, &times, &error);
  }
  if (!ok) {
    progress.EndLine();
    if (!error.empty()) std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  progress.Finish(times, Describe(o, window, pieces.size()) + " -> " + o.framesDir, "writing");
  std::printf("%s\n", o.framesDir.c_str());
  return 0;
}

int RenderToVideo(const Options& o, const ProductionSource& source, const ShowRun& run, FrameWindow window,
                  const std::vector<int16_t>& sound, const std::vector<FrameWindow>& pieces) {
  std::string error;
  // The encoder writes the whole MP4 to `partial`: beside the output and renamed over it, or, for a
  // device, pipe or standard output, in the temporary folder and copied there (OutputFile).
  OutputFile out;
  std::string partial;
  if (!out.OpenForProgram(o.out, &partial, &error)) {
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  const std::string soundPath = partial + ".wav";
  const std::string listPath = partial + ".pieces.txt";
  // `partial` is registered by `out`, and the sound's own temporary by the writer of the sound.
  RemovedWhenInterrupted removed;
  removed.Add(soundPath);
  removed.Add(listPath);
  if (pieces.size() > 1)
    for (size_t i = 0; i < pieces.size(); ++i) removed.Add(PiecePath(partial, static_cast<int>(i)));
  auto removeTemporaries = [&] {
    std::remove(partial.c_str());
    std::remove(soundPath.c_str());
    std::remove(listPath.c_str());
    if (pieces.size() > 1)
      for (size_t i = 0; i < pieces.size(); ++i) std::remove(PiecePath(partial, static_cast<int>(i)).c_str());
  };
  if (!WriteWav(soundPath, run.sampleRate, sound.data(), static_cast<int64_t>(sound.size() / 2), &error)) {
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  EncoderSettings settings;
  settings.width = o.size.width;
  settings.height = o.size.height;
  settings.fps = o.fps;
  RenderProgress progress("video");
  FrameTimes times;
  bool ok;
  if (pieces.size() > 1) {
    // Each piece encoded alike, without sound; then joined, copying the video, with the one sound track.
    ok = RenderInPieces(pieces, progress, &times, &error,
                        [&](int piece, FrameWindow window, const FrameProgress& update, FrameTimes* t, std::string* why) {
                          EncoderSettings own = settings;
                          own.outputPath = PiecePath(partial, piece);
                          own.indexFirst = false;
                          RemovedWhenInterrupted ownFile;
                          ownFile.Add(own.outputPath);
                          return RenderWindowToEncoder(o, source, run, window, own, update, t, why);
                        });
    const auto joining = std::chrono::steady_clock::now();
    const std::string list = PiecesList(partial, pieces, o.fps);
    if (ok) ok = WriteOutputFile(listPath, std::vector<uint8_t>(list.begin(), list.end()), &error);
    if (ok) {
      EncoderSettings join = settings;
      join.piecesListPath = listPath;
      join.joinedFrames = window.count();
      join.soundPath = soundPath;
      join.outputPath = partial;
      std::unique_ptr<VideoEncoder> joiner = VideoEncoder::Start(join, &error);
      ok = joiner != nullptr;
      if (ok) {
        const EncoderStoppedWhenInterrupted stopped(joiner->pid());
        ok = joiner->Finish(&error);
      }
    }
    times.waitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - joining).count();
  } else {
    settings.soundPath = soundPath;
    settings.outputPath = partial;
    const FrameProgress update = [&](int64_t done, int64_t total, const FrameTimes& t) { progress.Update(done, total, t); };
    ok = RenderWindowToEncoder(o, source, run, window, settings, update, &times, &error);
  }
  if (ok) ok = out.Commit(&error);
  removeTemporaries();
  if (!ok) {
    progress.EndLine();
    if (!error.empty()) std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  progress.Finish(times, Describe(o, window, pieces.size()) + " -> " + o.out, "encoding");
  if (o.out != "-") std::printf("%s\n", o.out.c_str());  // standard output carries the video itself
  return 0;
}

int RunVideo(int argc, char** argv) {
  Options o;
  if (int status = ParseOptions(argc, argv, o)) return status;

  std::string error;
  if (o.framesDir.empty()) {
    if (FindProgram("ffmpeg").empty()) {
      std::fprintf(stderr, "vantoris-tool video: the encoder ffmpeg is not installed (not on PATH); install it or use --frames-dir\n");
      return 1;
    }
    if (!CheckOutputPath(o.out)) return 1;
  }
  FrameFolder folder;  // removed again, when made here, should the run fail
  if (!o.framesDir.empty() && !folder.Create(o.framesDir, &error)) {
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }

  MusicInput music;
  if (!LoadMusicInput("video", o.module, &music)) return 1;
  int fromMs = 0, toMs = -1;
  if (!o.from.empty() && !ParseClockTime("video", "--from", o.from, music, &fromMs, &error)) return UsageError("video", error);
  if (!o.to.empty() && !ParseClockTime("video", "--to", o.to, music, &toMs, &error)) return UsageError("video", error);
  if (toMs >= 0 && toMs <= fromMs)
    return UsageError("video", "--to " + o.to + " (" + std::to_string(toMs) + " ms) is not after --from " +
                                   (o.from.empty() ? "0" : o.from) + " (" + std::to_string(fromMs) + " ms)");
  ProductionSource source;
  if (!LoadProductionInput("video", o.production, music, &source)) return 1;

  ShowRun run;
  const FramePlacement placement = o.smooth ? FramePlacement::kSmooth : FramePlacement::kBlockClock;
  if (!RenderShowRun(music.module.data(), music.module.size(), o.fps, kVideoSampleRate, &run, &error, placement,
                     LengthOf(source).endMs)) {
    std::fprintf(stderr, "vantoris-tool video: %s: %s\n", music.name.c_str(), error.c_str());
    return 1;
  }
  const int lastClock = run.clockMs.back();
  if (fromMs > lastClock || toMs > lastClock + 1) {
    std::fprintf(stderr, "vantoris-tool video: the window %d to %d ms of clock is outside the show (0 to %d ms)\n",
                 fromMs, toMs < 0 ? lastClock + 1 : toMs, lastClock + 1);
    return 1;
  }
  const FrameWindow window = FramesInClockWindow(run, fromMs, toMs < 0 ? lastClock + 1 : toMs);
  if (window.count() <= 0) {
    std::fprintf(stderr, "vantoris-tool video: no frame's clock lies in the window %d to %d ms at %d fps\n", fromMs,
                 toMs, o.fps);
    return 1;
  }
  // The window's sound, from its first frame's moment to its end.
  const size_t soundFrom = static_cast<size_t>(AudioFrameOfVideoFrame(window.first, o.fps, run.sampleRate)) * 2;
  const size_t soundTo = static_cast<size_t>(AudioFrameOfVideoFrame(window.end, o.fps, run.sampleRate)) * 2;
  const std::vector<int16_t> sound(run.sound.begin() + static_cast<std::ptrdiff_t>(soundFrom),
                                   run.sound.begin() + static_cast<std::ptrdiff_t>(soundTo));

  std::string jobsNote;
  const int jobs = o.jobs > 0 ? CappedJobs(o.jobs, window.count(), &jobsNote) : DefaultJobs(window.count());
  if (!jobsNote.empty()) std::fprintf(stderr, "vantoris-tool video: %s\n", jobsNote.c_str());
  const std::vector<FrameWindow> pieces = SplitWindow(window, jobs);
  if (o.framesDir.empty()) return RenderToVideo(o, source, run, window, sound, pieces);
  const std::string earlier = folder.EarlierFramesNote([&](const std::string& name) {
    const int64_t frame = std::strtoll(name.c_str() + 6, nullptr, 10);
    return frame >= window.first && frame < window.end && name == PngName(frame);
  });
  if (!earlier.empty()) std::fprintf(stderr, "vantoris-tool video: note: %s\n", earlier.c_str());
  const int status = RenderToFolder(o, source, run, window, sound, pieces);
  if (status == 0) folder.Keep();
  return status;
}

const CommandRegistration registration(
    {"video", "render the whole show with its music to an MP4 video (or PNG frames and a WAV)", RunVideo,
     kUsage + std::strlen("usage: ")});

}  // namespace
}  // namespace vantoris::tool
