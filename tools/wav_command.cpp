// vantoris-tool wav: renders a module to a 16-bit stereo WAV file offline, through the same
// block mixing the show plays.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "module_file.h"
#include "music/offline_render.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr int kShowEndMs = 89290;                // the show ends when its clock reaches this
constexpr int64_t kMaxSeconds = 600;             // longest render of a file's order list
constexpr const char* kUsage = "usage: vantoris-tool wav [MODULE.xm] [--seconds N] [--rate HZ] --out FILE.wav";

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> WavHeader(int rate, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
  tag("RIFF");
  PutLe(h, 36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  PutLe(h, 16, 4);
  PutLe(h, 1, 2);  // PCM
  PutLe(h, 2, 2);  // stereo
  PutLe(h, static_cast<uint32_t>(rate), 4);
  PutLe(h, static_cast<uint32_t>(rate) * 4, 4);
  PutLe(h, 4, 2);
  PutLe(h, 16, 2);
  tag("data");
  PutLe(h, dataBytes, 4);
  return h;
}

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

  OfflineSongRenderer renderer;
  if (!renderer.Open(module.data(), module.size(), static_cast<int>(rate), &error)) return Fail(name + ": " + error);

  const int sampleRate = static_cast<int>(rate);
  const int64_t maxFrames = kMaxSeconds * sampleRate;
  std::vector<int16_t> pcm;
  if (seconds >= 0) {
    pcm.resize(static_cast<size_t>(seconds * sampleRate) * 2);
    renderer.Render(pcm.data(), static_cast<int64_t>(pcm.size() / 2));
  } else {
    // Embedded module: the show's length by its own clock. A file: one pass of its order list.
    const int64_t block = renderer.blockFrames();
    std::vector<int16_t> piece(static_cast<size_t>(block) * 2);
    while (renderer.framesHeard() < maxFrames) {
      if (modulePath.empty()) {
        if (renderer.SongTimeMs() >= kShowEndMs) break;
      } else {
        int64_t wrap = renderer.song()->firstWrapFrame;
        if (wrap >= 0 && renderer.framesHeard() >= wrap) break;
      }
      int64_t n = block;
      if (!modulePath.empty() && renderer.song()->firstWrapFrame >= 0)
        n = std::min<int64_t>(n, renderer.song()->firstWrapFrame - renderer.framesHeard());
      renderer.Render(piece.data(), n);
      pcm.insert(pcm.end(), piece.begin(), piece.begin() + n * 2);
    }
  }

  uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  std::vector<uint8_t> file = WavHeader(sampleRate, dataBytes);
  size_t headerSize = file.size();
  file.resize(headerSize + dataBytes);
  for (size_t i = 0; i < pcm.size(); ++i) {
    auto v = static_cast<uint16_t>(pcm[i]);
    file[headerSize + 2 * i] = static_cast<uint8_t>(v);
    file[headerSize + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  if (!WriteFileAtomically(outPath, file, &error)) return Fail(error);
  return 0;
}

CommandRegistration registration({"wav", "render a module (the show's by default) to a WAV file", RunWav});

}  // namespace
}  // namespace vantoris::tool
