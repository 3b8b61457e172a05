// vantoris-tool wav: renders a module to a 16-bit stereo WAV file offline, through the same
// block mixing the show plays.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "module_file.h"
#include "music/offline_render.h"
#include "tool_commands.h"
#include "video/show_run.h"
#include "video/wav_file.h"

namespace vantoris::tool {
namespace {

constexpr int64_t kMaxSeconds = 600;             // longest render of a file's order list
constexpr const char* kUsage = "usage: vantoris-tool wav [MODULE.xm] [--seconds N] [--rate HZ] --out FILE.wav";

bool ParseNumber(const char* text, double low, double high, double* value) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (!end || *end != '\0' || end == text || !(v >= low && v <= high)) return false;
  *value = v;
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vantoris-tool wav: %s\n", message.c_str());
  return 1;
}

int RunWav(int argc, char** argv) {
  std::string modulePath, outPath;
  double seconds = -1, rate = 44100;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) {
      outPath = argv[++i];
    } else if (arg == "--seconds" && hasValue) {
      if (!ParseNumber(argv[++i], 0, 3600, &seconds)) return Fail("--seconds wants a number from 0 to 3600");
    } else if (arg == "--rate" && hasValue) {
      if (!ParseNumber(argv[++i], 8000, 192000, &rate) || rate != static_cast<int>(rate))
        return Fail("--rate wants a whole number of Hz from 8000 to 192000");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option '" + arg + "' (" + kUsage + ")");
    } else if (modulePath.empty()) {
      modulePath = arg;
    } else {
      return Fail(std::string("more than one module given (") + kUsage + ")");
    }
  }
  if (outPath.empty()) return Fail(std::string("--out FILE.wav is required (") + kUsage + ")");

  std::vector<uint8_t> module;
  std::string error;
  if (modulePath.empty()) {
    module.assign(musicModule.data, musicModule.data + musicModule.size);
  } else if (!ReadWholeFile(modulePath, &module, &error)) {
    return Fail(error);
  }
  const std::string name = modulePath.empty() ? std::string("embedded module") : modulePath;

  if (modulePath.empty() && seconds < 0) {
    // The show's sound for as long as the show runs: as long as its video at the default 60 frames
    // per second, the last picture's frame included.
    ShowRun run;
    if (!RenderShowRun(module.data(), module.size(), kShowVideoFps, static_cast<int>(rate), &run, &error))
      return Fail(name + ": " + error);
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
  const int64_t wanted = seconds >= 0 ? static_cast<int64_t>(seconds * sampleRate) : maxFrames;
  AtomicFileWriter out;
  if (!out.Open(outPath, &error)) return Fail(error);
  out.Write(WavHeader(sampleRate, 0).data(), 44);  // sizes filled in at the end

  // Rendered a block at a time; a file's default length is found while rendering: one pass of its
  // order list.
  const int64_t block = renderer.blockFrames();
  std::vector<int16_t> piece(static_cast<size_t>(block) * 2);
  std::vector<uint8_t> bytes(piece.size() * 2);
  while (renderer.framesHeard() < wanted) {
    int64_t n = std::min<int64_t>(block, wanted - renderer.framesHeard());
    if (seconds < 0) {
      int64_t wrap = renderer.song()->firstWrapFrame;
      if (wrap >= 0 && renderer.framesHeard() >= wrap) break;
      if (wrap >= 0) n = std::min<int64_t>(n, wrap - renderer.framesHeard());
    }
    renderer.Render(piece.data(), n);
    const void* data = piece.data();
    if constexpr (std::endian::native != std::endian::little) {  // WAV is little-endian
      for (int64_t i = 0; i < n * 2; ++i) {
        auto v = static_cast<uint16_t>(piece[static_cast<size_t>(i)]);
        bytes[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(v);
        bytes[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(v >> 8);
      }
      data = bytes.data();
    }
    if (!out.Write(data, static_cast<size_t>(n) * 4)) break;
  }
  uint32_t dataBytes = static_cast<uint32_t>(renderer.framesHeard() * 4);
  out.WriteAt(0, WavHeader(sampleRate, dataBytes).data(), 44);
  if (!out.Commit(&error)) return Fail(error);
  return 0;
}

CommandRegistration registration({"wav", "render a module (the show's by default) to a WAV file", RunWav});

}  // namespace
}  // namespace vantoris::tool
