// vantoris-tool frames --at T1,T2,... [--size WxH] [--production FILE] [--module FILE] --out DIR:
// renders, without a window, the pictures the show draws at the given clock times (milliseconds or
// musical positions) into DIR/frame_<ms>.png.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_folder.h"
#include "headless_show.h"
#include "io/png_file.h"
#include "render/show_frame.h"
#include "shell/show_clock.h"
#include "show_inputs.h"
#include "video/frame_history.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "frames";

// The live loop draws a frame about every kFrameSleepMs; a frame may use what earlier ones left
// (the last scene view's camera, a capture read before it is refilled, colours an animation set
// carries: render/frame_carry.h), so each picture is preceded by the frame that step earlier and
// by every earlier frame, at that step, whose state it still shows.
constexpr int kFrameStepMs = kFrameSleepMs;

struct Options {
  std::vector<std::string> times;  // as written: clock ms or musical positions
  ShowSize size;
  std::string production;
  std::string module;
  std::string out;
};

std::string FrameName(int clockMs) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.png", clockMs);
  return name;
}

// Returns 0 when the options are usable, else the exit status after printing why.
int ParseOptions(int argc, char** argv, Options& options) {
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const bool takesValue = option == "--at" || option == "--size" || option == "--production" ||
                            option == "--module" || option == "--score" || option == "--out";
    if (!takesValue) return UsageError(kName, "unknown option '" + option + "'");
    if (i + 1 >= argc) return UsageError(kName, option + " needs a value");
    const std::string value = argv[++i];
    bool ok = true;
    if (option == "--at") {
      for (size_t start = 0; start <= value.size();) {
        const size_t comma = std::min(value.find(',', start), value.size());
        options.times.push_back(value.substr(start, comma - start));
        start = comma + 1;
      }
    }
    if (option == "--size") ok = ParseShowSize(value, options.size, error);
    if (option == "--production") options.production = value;
    if (option == "--module" || option == "--score") options.module = value;
    if (option == "--out") options.out = value;
    if (!ok) return UsageError(kName, error);
  }
  if (options.times.empty() || options.out.empty()) return UsageError(kName, "--at and --out are required");
  return 0;
}

int RunFrames(int argc, char** argv) {
  Options options;
  if (int status = ParseOptions(argc, argv, options)) return status;

  MusicInput music;
  if (!LoadMusicInput(kName, options.module, &music)) return kExitFailure;
  std::vector<int> times;
  for (const std::string& text : options.times) {
    int ms = 0;
    std::string error;
    if (!ParseClockTime(kName, "--at", text, music, &ms, &error)) return UsageError(kName, error);
    if (ms > 0x7FFFFFFF - kFrameStepMs) return UsageError(kName, "--at: '" + text + "' is too late a clock time");
    times.push_back(ms);
  }
  ProductionSource source;
  if (!LoadProductionInput(kName, options.production, music, &source)) return kExitFailure;

  FrameFolder folder;
  std::string why;
  if (!folder.Create(options.out, &why)) return Fail(kName, why);
  const std::string earlier = folder.EarlierFramesNote([&](const std::string& name) {
    for (int clockMs : times)
      if (name == FrameName(clockMs)) return true;
    return false;
  });
  if (!earlier.empty()) std::fprintf(stderr, "vantoris-tool %s: note: %s\n", kName, earlier.c_str());

  HeadlessShow show;
  if (!PrepareHeadlessShow(kName, source, options.size, &show)) return kExitFailure;
  RenderState& state = *show.state;
  const Production& production = *show.production;

  for (int clockMs : times) {
    for (int drawn : ClocksLeadingTo(state, production.timelineHead, clockMs, kFrameStepMs, production.length.loopMs))
      DrawShowFrame(state, production, drawn);
    std::vector<uint8_t> pixels = show.display->ReadPixels();
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // the screen shows no alpha
    const std::string path = (std::filesystem::path(options.out) / FrameName(clockMs)).string();
    std::string error;
    if (!WritePng(path, options.size.width, options.size.height, pixels.data(), &error)) return Fail(kName, error);
    std::printf("%s\n", path.c_str());
  }
  folder.Keep();
  return 0;
}

const CommandRegistration registration(
    {kName, "render the show's pictures at given clock times into PNG files", RunFrames,
     "vantoris-tool frames --at T1,T2,... [--size WxH] [--production SHOW.yaml|SHOW.bin]\n"
     "                     [--module MUSIC.xm|MUSIC.score] --out DIR\n"
     "  T: clock milliseconds or a musical position (4:0, 2:32+3); each picture is DIR/frame_<ms>.png,\n"
     "  the clock value in six digits (frame_001500.png);\n"
     "  WxH: even sides from 2 to 4096 pixels, 640x480 by default"});

}  // namespace
}  // namespace vantoris::tool
