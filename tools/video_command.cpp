// vantoris-tool video: the show rendered offline to an MP4 file (H.264 and AAC through ffmpeg), or
// to a PNG sequence and a WAV file, frame-exact with what the live program shows at each moment.
//
// Frame i of the video is at real time i / fps. Its picture is drawn at the clock the live loop
// reads then (the song time of the block being heard, plus 20 ms), and the sound is the song mixed
// through the same blocks as the live stream. The whole run ends with the first frame whose clock
// reaches the show's end; --from and --to pick a window of it in milliseconds of real time.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_show.h"
#include "platform/output_file.h"
#include "platform/png_file.h"
#include "render_progress.h"
#include "tool_commands.h"
#include "video/frame_loop.h"
#include "video/show_run.h"
#include "video/video_encoder.h"
#include "video/wav_file.h"

namespace vantoris::tool {
namespace {

constexpr const char* kUsage =
    "usage: vantoris-tool video [--size WxH] [--fps N] [--from MS] [--to MS] [--out FILE.mp4 | --frames-dir DIR] "
    "[--production FILE] [--module FILE]";
constexpr int kMaxSide = 4096;
constexpr int kMaxFps = 240;
constexpr const char* kSoundFileName = "sound.wav";
constexpr const char* kClockFileName = "clocks.txt";

struct Options {
  ShowSize size;
  int fps = kShowVideoFps;
  int64_t fromMs = 0;
  int64_t toMs = -1;  // the end of the run
  std::string out = "vantoris.mp4";
  bool outGiven = false;
  std::string framesDir;
  std::string production;
  std::string module;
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

bool ParseSize(const std::string& text, ShowSize& size, std::string& error) {
  const size_t x = text.find('x');
  int64_t w = 0, h = 0;
  if (x == std::string::npos || !ParseWhole(text.substr(0, x), 0, 1 << 20, &w) ||
      !ParseWhole(text.substr(x + 1), 0, 1 << 20, &h)) {
    error = "--size: '" + text + "' is not WIDTHxHEIGHT";
    return false;
  }
  if (w % 2 || h % 2 || w < 2 || h < 2 || w > kMaxSide || h > kMaxSide) {
    error = "--size: " + text + " must have even sides from 2 to " + std::to_string(kMaxSide) + " pixels";
    return false;
  }
  size = ShowSize{static_cast<int>(w), static_cast<int>(h)};
  return true;
}

// Returns 0 when the options are usable, else the exit status after printing why.
int ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool known = option == "--size" || option == "--fps" || option == "--from" || option == "--to" ||
                       option == "--out" || option == "--frames-dir" || option == "--production" ||
                       option == "--module";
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
      if (!ParseSize(value, o.size, error)) {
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
      if (!ParseWhole(value, 0, 1ll << 40, &number)) {
        std::fprintf(stderr, "vantoris-tool video: %s: '%s' is not a time in milliseconds\n", option.c_str(), value.c_str());
        return 2;
      }
      (option == "--from" ? o.fromMs : o.toMs) = number;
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
  if (o.toMs >= 0 && o.toMs <= o.fromMs) {
    std::fprintf(stderr, "vantoris-tool video: --to %lld is not after --from %lld\n", static_cast<long long>(o.toMs),
                 static_cast<long long>(o.fromMs));
    return 2;
  }
  return 0;
}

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

std::string Describe(const Options& o, FrameWindow window) {
  char text[160];
  std::snprintf(text, sizeof text, "%dx%d at %d fps, %.2f s of the show from %.2f s", o.size.width,
                o.size.height, o.fps, static_cast<double>(window.count()) / o.fps,
                static_cast<double>(window.first) / o.fps);
  return text;
}

int RenderToFolder(const Options& o, HeadlessShow& show, const ShowRun& run, FrameWindow window,
                   const std::vector<int16_t>& sound) {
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
  if (!WriteOutputFile((folder / kClockFileName).string(), clocks.data(), clocks.size(), &error)) {
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  RenderProgress progress("video");
  FrameTimes times;
  const FrameSink sink = [&](int64_t frame, const std::vector<uint8_t>& rgba, std::string* why) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
    return WritePng((folder / name).string(), o.size.width, o.size.height, rgba.data(), why);
  };
  const FrameProgress update = [&](int64_t done, int64_t total, const FrameTimes& t) { progress.Update(done, total, t); };
  if (!DrawShowFrames(*show.display, *show.state, *show.production, run, window, sink, update, &times, &error)) {
    progress.EndLine();
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  progress.Finish(times, Describe(o, window) + " -> " + o.framesDir, "writing");
  std::printf("%s\n", o.framesDir.c_str());
  return 0;
}

int RenderToVideo(const Options& o, HeadlessShow& show, const ShowRun& run, FrameWindow window,
                  const std::vector<int16_t>& sound) {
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
  const int soundSlot = RemoveWhenInterrupted(soundPath);
  auto removeTemporaries = [&] {
    std::remove(soundPath.c_str());
    ForgetWhenInterrupted(soundSlot);
  };
  if (!WriteWav(soundPath, run.sampleRate, sound.data(), static_cast<int64_t>(sound.size() / 2), &error)) {
    removeTemporaries();
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  EncoderSettings settings;
  settings.width = o.size.width;
  settings.height = o.size.height;
  settings.fps = o.fps;
  settings.soundPath = soundPath;
  settings.outputPath = partial;
  std::unique_ptr<VideoEncoder> encoder = VideoEncoder::Start(settings, &error);
  if (!encoder) {
    removeTemporaries();
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  StopWhenInterrupted(encoder->pid());
  RenderProgress progress("video");
  FrameTimes times;
  const FrameSink sink = [&](int64_t, const std::vector<uint8_t>& rgba, std::string* why) {
    return encoder->WriteFrame(rgba.data(), why);
  };
  const FrameProgress update = [&](int64_t done, int64_t total, const FrameTimes& t) { progress.Update(done, total, t); };
  bool ok = DrawShowFrames(*show.display, *show.state, *show.production, run, window, sink, update, &times, &error);
  const auto finishing = std::chrono::steady_clock::now();
  if (ok) ok = encoder->Finish(&error);
  StopWhenInterrupted(-1);
  times.outputSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - finishing).count();
  encoder.reset();
  removeTemporaries();
  if (ok) ok = out.Commit(&error);
  if (!ok) {
    progress.EndLine();
    std::fprintf(stderr, "vantoris-tool video: %s\n", error.c_str());
    return 1;
  }
  progress.Finish(times, Describe(o, window) + " -> " + o.out, "encoding");
  if (o.out != "-") std::printf("%s\n", o.out.c_str());  // standard output carries the video itself
  return 0;
}

int RunVideo(int argc, char** argv) {
  Options o;
  if (int status = ParseOptions(argc, argv, o)) return status;

  if (o.framesDir.empty()) {
    if (FindProgram("ffmpeg").empty()) {
      std::fprintf(stderr, "vantoris-tool video: the encoder ffmpeg is not installed (not on PATH); install it or use --frames-dir\n");
      return 1;
    }
    if (!CheckOutputPath(o.out)) return 1;
  } else {
    std::error_code ec;
    std::filesystem::create_directories(o.framesDir, ec);
    if (!std::filesystem::is_directory(o.framesDir, ec) || access(o.framesDir.c_str(), W_OK | X_OK) != 0) {
      std::fprintf(stderr, "vantoris-tool video: %s: cannot create or write the output folder\n", o.framesDir.c_str());
      return 1;
    }
  }

  ProductionSource source;
  if (!LoadProductionSource("video", o.production, &source)) return 1;
  std::vector<uint8_t> module;
  if (!LoadModuleSource("video", o.module, &module)) return 1;
  const std::string moduleName = o.module.empty() ? "the embedded module" : o.module;

  std::string error;
  ShowRun run;
  if (!RenderShowRun(module.data(), module.size(), o.fps, kVideoSampleRate, &run, &error)) {
    std::fprintf(stderr, "vantoris-tool video: %s: %s\n", moduleName.c_str(), error.c_str());
    return 1;
  }
  const int64_t endMs = o.toMs < 0 ? run.durationMs() : o.toMs;
  if (o.fromMs >= run.durationMs() || endMs > run.durationMs()) {
    std::fprintf(stderr, "vantoris-tool video: the window %lld to %lld ms is outside the show (0 to %lld ms of real time)\n",
                 static_cast<long long>(o.fromMs), static_cast<long long>(endMs),
                 static_cast<long long>(run.durationMs()));
    return 1;
  }
  const FrameWindow window = FramesBetween(o.fromMs, endMs, o.fps, run.frames());
  if (window.count() <= 0) {
    std::fprintf(stderr, "vantoris-tool video: the window %lld to %lld ms holds no frame at %d fps\n",
                 static_cast<long long>(o.fromMs), static_cast<long long>(endMs), o.fps);
    return 1;
  }
  // The window's sound, from its first frame's moment to its end.
  const size_t soundFrom = static_cast<size_t>(AudioFrameOfVideoFrame(window.first, o.fps, run.sampleRate)) * 2;
  const size_t soundTo = static_cast<size_t>(AudioFrameOfVideoFrame(window.end, o.fps, run.sampleRate)) * 2;
  const std::vector<int16_t> sound(run.sound.begin() + static_cast<std::ptrdiff_t>(soundFrom),
                                   run.sound.begin() + static_cast<std::ptrdiff_t>(soundTo));

  HeadlessShow show;
  if (!PrepareHeadlessShow("video", source, o.size, &show)) return 1;
  return o.framesDir.empty() ? RenderToVideo(o, show, run, window, sound) : RenderToFolder(o, show, run, window, sound);
}

const CommandRegistration registration(
    {"video", "render the whole show with its music to an MP4 video (or PNG frames and a WAV)", RunVideo,
     "vantoris-tool video [--size WxH] [--fps N] [--from MS] [--to MS] [--out FILE.mp4|- | --frames-dir DIR] "
     "[--production FILE] [--module FILE]"});

}  // namespace
}  // namespace vantoris::tool
