// vantoris-tool wav: renders a module to a 16-bit stereo WAV file offline, through the same
// block mixing the show plays.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "offline/offline_render.h"
#include "io/output_file.h"
#include "show_inputs.h"
#include "tool_commands.h"
#include "video/show_run.h"
#include "io/wav_file.h"

namespace vantoris::tool {
namespace {

// Applies only when --seconds is absent; that option has its own limit of 3600.
constexpr int64_t kMaxSeconds = 600;             // longest render of a file's order list
constexpr const char* kName = "wav";

// Accepts `text` only if strtod consumes all of it and the result lies within the inclusive range.
// The range test is written as a negation so that "nan", which strtod accepts, fails it too.
// `*value` is left alone on failure, so the caller's default survives.
bool ParseNumber(const char* text, double low, double high, double* value) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (!end || *end != '\0' || end == text || !(v >= low && v <= high)) return false;
  *value = v;
  return true;
}

// The qualification is needed: an unqualified call would find this one-argument function first and
// not compile.
int Fail(const std::string& message) { return tool::Fail(kName, message); }

int RunWav(int argc, char** argv) {
  std::string modulePath, outPath, productionPath, to;
  // A negative `seconds` means the option was not given; 0 is a valid request, so the tests below
  // compare the sign.
  double seconds = -1, rate = 44100;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option that comes last without its value fails its own branch and ends in the "unknown or
    // incomplete" one.
    bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) {
      outPath = argv[++i];
    } else if (arg == "--seconds" && hasValue) {
      if (!ParseNumber(argv[++i], 0, 3600, &seconds)) return UsageError(kName, "--seconds wants a number from 0 to 3600");
    } else if (arg == "--production" && hasValue) {
      productionPath = argv[++i];
    } else if (arg == "--to" && hasValue) {
      to = argv[++i];
    } else if (arg == "--rate" && hasValue) {
      if (!ParseNumber(argv[++i], 8000, 192000, &rate) || rate != static_cast<int>(rate))
        return UsageError(kName, "--rate wants a whole number of Hz from 8000 to 192000");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(kName, "unknown or incomplete option '" + arg + "'");
    } else if (modulePath.empty()) {
      modulePath = arg;
    } else {
      return UsageError(kName, "more than one module given");
    }
  }
  if (outPath.empty()) return UsageError(kName, "--out FILE.wav is required (- for standard output)");
  if (!to.empty() && seconds >= 0) return UsageError(kName, "--seconds and --to exclude each other");

  MusicInput music;
  if (!LoadMusicInput(kName, modulePath, &music)) return kExitFailure;
  const std::vector<uint8_t>& module = music.module;
  std::string error;
  const std::string name = modulePath.empty() ? std::string("embedded module") : modulePath;

  // The show's length applies when there is no module argument, or when --production or --to is
  // given. An explicit --seconds takes the block-by-block path below instead, as does a module on
  // its own.
  if ((modulePath.empty() || !productionPath.empty() || !to.empty()) && seconds < 0) {
    // The show's sound for as long as the show runs (the production's end, or the clock time --to):
    // as long as its video at the default 60 frames per second, the last picture's frame included.
    int endMs = kShowEndMs;
    if (!to.empty() && !ParseClockTime(kName, "--to", to, music, &endMs, &error)) return UsageError(kName, error);
    if (to.empty()) {
      ProductionSource production;
      if (!LoadProductionInput(kName, productionPath, music, &production)) return kExitFailure;
      endMs = LengthOf(production).endMs;
    }
    ShowRun run;
    if (!RenderShowRun(module.data(), module.size(), kShowVideoFps, static_cast<int>(rate), &run, &error,
                       FramePlacement::kBlockClock, endMs))
      return Fail(name + ": " + error);
    // The sound is interleaved stereo, so two samples make one frame.
    if (!WriteWav(outPath, run.sampleRate, run.sound.data(), static_cast<int64_t>(run.sound.size() / 2), &error))
      return Fail(error);
    return 0;
  }

  OfflineSongRenderer renderer;
  if (!renderer.Open(module.data(), module.size(), static_cast<int>(rate), &error)) return Fail(name + ": " + error);
  if (!renderer.loadWarning().empty())
    std::fprintf(stderr, "vantoris-tool wav: %s: warning: %s; playing what is there\n", name.c_str(),
                 renderer.loadWarning().c_str());

  const int sampleRate = static_cast<int>(rate);
  const int64_t maxFrames = kMaxSeconds * sampleRate;
  // Counted in stereo frames, with a fraction cut off: 1.5 s at 44100 Hz is 66150. The largest
  // request, 3600 s at 192000 Hz, makes 2,764,800,000 data bytes at 4 a frame, which still fits
  // the header's 32-bit size.
  const int64_t wanted = seconds >= 0 ? static_cast<int64_t>(seconds * sampleRate) : maxFrames;
  OutputFile out;
  if (!out.Open(outPath, &error)) return Fail(error);
  // A file gets its header's sizes at the end; a pipe or device cannot be rewound, so it gets them
  // first: known when --seconds is given, else the sound is gathered before it is written.
  const bool sizesFirst = !out.seekable();
  const bool gather = sizesFirst && seconds < 0;
  // A seekable output gets a header with size 0 here, which holds the 44 bytes until the real one
  // overwrites it after the loop.
  if (!gather) out.Write(WavHeader(sampleRate, sizesFirst ? static_cast<uint32_t>(wanted * 4) : 0).data(), 44);
  std::vector<uint8_t> gathered;

  // Rendered a block at a time; a file's default length is found while rendering: one pass of its
  // order list.
  const int64_t block = renderer.blockFrames();
  // Two samples a frame here, and two bytes a sample in `bytes`, which is used only on big-endian
  // machines.
  std::vector<int16_t> piece(static_cast<size_t>(block) * 2);
  std::vector<uint8_t> bytes(piece.size() * 2);
  while (renderer.framesHeard() < wanted) {
    int64_t n = std::min<int64_t>(block, wanted - renderer.framesHeard());
    if (seconds < 0) {
      // Read again for every block, since the wrap is discovered by rendering; it is negative
      // until then. If 10240 frames have been heard and the wrap is at 10500, the next block is
      // cut to 260 frames, and the round after that stops.
      int64_t wrap = renderer.song()->firstWrapFrame;
      // Must come before the cut below, which would otherwise make `n` zero or negative once the
      // wrap is reached.
      if (wrap >= 0 && renderer.framesHeard() >= wrap) break;
      if (wrap >= 0) n = std::min<int64_t>(n, wrap - renderer.framesHeard());
    }
    renderer.Render(piece.data(), n);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(piece.data());
    if constexpr (std::endian::native != std::endian::little) {  // WAV is little-endian
      for (int64_t i = 0; i < n * 2; ++i) {
        auto v = static_cast<uint16_t>(piece[static_cast<size_t>(i)]);
        bytes[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(v);
        bytes[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(v >> 8);
      }
      data = bytes.data();
    }
    const size_t size = static_cast<size_t>(n) * 4;
    if (gather) {
      // Held in memory until the length is known: the full 600 s at 44100 Hz come to 105,840,000
      // bytes.
      gathered.insert(gathered.end(), data, data + size);
    } else if (!out.Write(data, size)) {
      break;
    }
  }
  // Taken from what was rendered rather than from `wanted`, because the order list may wrap
  // earlier. With --seconds the wrap is ignored, so a header already sent down a pipe matches the
  // data unless a write fails.
  const uint32_t dataBytes = static_cast<uint32_t>(renderer.framesHeard() * 4);
  if (gather) {
    out.Write(WavHeader(sampleRate, dataBytes).data(), 44);
    out.Write(gathered.data(), gathered.size());
  } else if (!sizesFirst) {
    out.WriteAt(0, WavHeader(sampleRate, dataBytes).data(), 44);
  }
  // A failed write in the loop only ends the rendering; the command's exit code then rests on what
  // Commit returns.
  if (!out.Commit(&error)) return Fail(error);
  return 0;
}

// RunWav is local to this file and is handed out only through this object, which is built during
// static initialisation.
CommandRegistration registration({kName, "render music (the show's by default) to a WAV file", RunWav,
                                   "vantoris-tool wav [MUSIC.xm|MUSIC.score] [--production SHOW.yaml|SHOW.bin] [--seconds N | --to T]\n"
                                   "                  [--rate HZ] --out FILE.wav|-\n"
                                   "  by default as long as the show runs (the production's end; the embedded one's\n"
                                   "  without a module); a module alone plays one pass of its order list; --to T ends\n"
                                   "  with the frame whose clock reaches T (milliseconds or a musical position)"});

}  // namespace
}  // namespace vantoris::tool
