// Rendering speed of the whole show to video, at 640 x 480 and 1024 x 768, 60 fps, as the show's
// running time over the render's (2.0 means twice real time):
//  - the drawing alone on one OpenGL context (pictures read back and dropped), with where its time
//    goes: issuing the drawing, and waiting for the pictures to be read back;
//  - `vantoris-tool video` itself, with --jobs 1 and with its default number of pieces (or the
//    --jobs given), to an MP4 file; the tool's own summary line follows each.
//
//   build/bench/bench_video_render [--production FILE] [--seconds N] [--jobs N,N,...]
//
// --seconds limits each run to the show's first N seconds of real time.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/embedded.h"
#include "model/production.h"
#include "offline/headless_display.h"
#include "shell/show_setup.h"
#include "video/frame_loop.h"
#include "video/show_run.h"

namespace {

using namespace vantoris;

struct Blob {
  std::string path;
  std::vector<uint8_t> bytes;
  const uint8_t* data = productionData.data;
  size_t size = productionData.size;
};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MeasureDrawing(const Blob& blob, const ShowRun& run, FrameWindow window, int width, int height) {
  std::string error;
  auto display = HeadlessDisplay::Create(width, height, &error);
  if (!display) {
    std::printf("%dx%d: %s\n", width, height, error.c_str());
    return;
  }
  RenderState state;
  Production& production = *new Production();  // lives until the process ends, as in the show
  if (!PrepareShow(state, production, blob.data, blob.size, {width, height}, nullptr, &error)) {
    std::printf("%dx%d: %s\n", width, height, error.c_str());
    return;
  }
  const FrameSink drop = [](int64_t, const uint8_t*, std::string*) { return true; };
  FrameTimes t;
  const auto start = std::chrono::steady_clock::now();
  if (!DrawShowFrames(*display, state, production, run, window, drop, nullptr, &t, &error)) {
    std::printf("%dx%d: %s\n", width, height, error.c_str());
    return;
  }
  const double total = Seconds(start);
  const double ms = 1000.0 / static_cast<double>(t.frames);
  std::printf("%4dx%-4d drawing only, one context: %6lld frames in %6.1f s = %5.2fx real time | per frame: draw %5.2f ms, "
              "read-back %5.2f ms\n",
              width, height, static_cast<long long>(t.frames), total, window.count() / static_cast<double>(run.fps) / total,
              t.drawSeconds * ms, t.readBackSeconds * ms);
}

void MeasureTool(const Blob& blob, double showSeconds, int64_t toMs, int width, int height, int jobs) {
  const std::string out = "/tmp/vantoris-bench-video-" + std::to_string(getpid()) + ".mp4";
  std::string command = std::string(VANTORIS_TOOL_PATH) + " video --size " + std::to_string(width) + "x" +
                        std::to_string(height) + " --to " + std::to_string(toMs) + " --out " + out;
  if (jobs > 0) command += " --jobs " + std::to_string(jobs);
  if (!blob.path.empty()) command += " --production " + blob.path;
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system((command + " >/dev/null").c_str());
  const double total = Seconds(start);
  std::remove(out.c_str());
  const std::string label = jobs > 0 ? "--jobs " + std::to_string(jobs) : "default jobs";
  if (status != 0) {
    std::printf("%4dx%-4d tool, %s: failed (status %d)\n", width, height, label.c_str(), status);
    return;
  }
  std::printf("%4dx%-4d tool to MP4, %-12s %6.1f s of show in %6.1f s = %5.2fx real time\n", width, height,
              label.c_str(), showSeconds, total, showSeconds / total);
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five;
  in >> one >> five;
  return one + " (1 min), " + five + " (5 min)";
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  Blob blob;
  double seconds = -1;
  std::vector<int> jobs = {1, 0};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--production") == 0) {
      blob.path = argv[i + 1];
      std::ifstream in(blob.path, std::ios::binary);
      blob.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      blob.data = blob.bytes.data();
      blob.size = blob.bytes.size();
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--jobs") == 0) {
      jobs.clear();
      std::stringstream list(argv[i + 1]);
      for (std::string item; std::getline(list, item, ',');) jobs.push_back(std::atoi(item.c_str()));
    }
  }
  ShowRun run;
  std::string error;
  if (!RenderShowRun(musicModule.data, musicModule.size, kShowVideoFps, kVideoSampleRate, &run, &error)) {
    std::printf("music: %s\n", error.c_str());
    return 1;
  }
  const int64_t toMs = seconds > 0 ? static_cast<int64_t>(seconds * 1000) : run.durationMs();
  const FrameWindow window = FramesBetween(0, toMs, run.fps, run.frames());
  const double showSeconds = static_cast<double>(window.count()) / run.fps;
  std::printf("the show at %d fps: %lld frames, %.2f s of real time; %u processors, load average %s\n", run.fps,
              static_cast<long long>(window.count()), showSeconds, std::thread::hardware_concurrency(),
              LoadAverage().c_str());
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1024, 768}}) {
    MeasureDrawing(blob, run, window, w, h);
    for (int j : jobs) MeasureTool(blob, showSeconds, toMs, w, h, j);
  }
  std::printf("load average at the end: %s\n", LoadAverage().c_str());
  return 0;
}
