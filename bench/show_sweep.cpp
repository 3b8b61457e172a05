// What each moment of the show costs to draw on this machine's OpenGL: a sweep of the whole run
// (clock 0 to the production's end, every --step ms of clock), each frame drawn headless as the live loop draws
// it and finished with glFinish. The sweep is drawn --repeat times over and every frame keeps its
// cheapest time, so that other load on the machine counts less; it is drawn once more first, so
// that the driver's one-time work for new state does not either. Prints the median, the 95th
// percentile and the maximum, the maximum over the median, and the heaviest frames with their
// clock, once for the time on the clock and once for the processor time of all the process's
// threads. On a busy machine, LP_NUM_THREADS=0 (llvmpipe rasterising on the drawing thread alone)
// gives clock times that other load hardly changes: the whole work of each frame.
//
//   build/bench/bench_show_sweep [--production FILE] [--size WxH] [--step MS] [--repeat N]
//                                [--from MS] [--to MS] [--list]
//
// --list also prints every frame's clock, time on the clock and processor time, one a line.
// Defaults: the embedded production, 1024 x 768, 100 ms, 3, the whole run.
#include <GL/gl.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "model/production.h"
#include "offline/headless_display.h"
#include "render/show_frame.h"
#include "shell/show_setup.h"

namespace {

using namespace vantoris;


double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double WallMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Cost {
  double wall = 0;  // time on the clock
  double cpu = 0;   // processor time of all the process's threads (the driver rasterises on several)
};

Cost Draw(RenderState& state, const Production& production, int clockMs) {
  const double wall = WallMs(), cpu = CpuMs();
  DrawShowFrame(state, production, clockMs);
  glFinish();
  return {WallMs() - wall, CpuMs() - cpu};
}

void Report(const char* what, std::vector<std::pair<double, int>> frames, int loopMs) {
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2].first;
  const double p95 = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)].first;
  const double worst = frames.back().first;
  std::printf("%s: median %.2f ms, 95th percentile %.2f ms, maximum %.2f ms (%.2f x the median)\n", what, median, p95,
              worst, worst / median);
  std::printf("  heaviest:");
  for (size_t i = 0; i < 10 && i < frames.size(); ++i) {
    const auto& f = frames[frames.size() - 1 - i];
    std::printf(" %d (timeline %d) %.1f;", f.second, f.second % loopMs, f.first);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<uint8_t> file;
  const uint8_t* blob = productionData.data;
  size_t size = productionData.size;
  int width = 1024, height = 768, step = 100, repeat = 3, from = 0, to = -1;  // -1: the production's end
  bool list = false;
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--list")) list = true;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--list")) {
      --i;
    } else if (!std::strcmp(argv[i], "--production")) {
      std::ifstream in(argv[i + 1], std::ios::binary);
      file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      blob = file.data();
      size = file.size();
    } else if (!std::strcmp(argv[i], "--size")) {
      std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    } else if (!std::strcmp(argv[i], "--step")) {
      step = std::max(1, std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--from")) {
      from = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--to")) {
      to = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--repeat")) {
      repeat = std::max(1, std::atoi(argv[i + 1]));
    }
  }
  std::string error;
  auto display = HeadlessDisplay::Create(width, height, &error);
  if (!display) {
    std::printf("%dx%d: %s\n", width, height, error.c_str());
    return 1;
  }
  RenderState state;
  Production& production = *new Production();  // lives until the process ends, as in the show
  if (!PrepareShow(state, production, blob, size, {width, height}, nullptr, &error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  std::vector<int> clocks;
  if (to < 0) to = production.length.endMs;
  for (int t = from; t < to; t += step) clocks.push_back(t);
  if (clocks.empty()) {
    std::fprintf(stderr, "bench_show_sweep: no clock value from %d ms to %d ms (--to is exclusive)\n", from, to);
    return 2;
  }
  for (int t : clocks) Draw(state, production, t);

  // Each pass draws the whole sweep once; a frame keeps its cheapest draw. Draws of one frame are
  // a whole pass apart, so a busy spell on the machine spoils at most one of them.
  std::vector<Cost> best(clocks.size());
  for (int r = 0; r < repeat; ++r)
    for (size_t i = 0; i < clocks.size(); ++i) {
      const Cost c = Draw(state, production, clocks[i]);
      best[i].wall = r ? std::min(best[i].wall, c.wall) : c.wall;
      best[i].cpu = r ? std::min(best[i].cpu, c.cpu) : c.cpu;
    }
  std::vector<std::pair<double, int>> wall, cpu;  // cheapest cost, clock
  for (size_t i = 0; i < clocks.size(); ++i) {
    wall.push_back({best[i].wall, clocks[i]});
    cpu.push_back({best[i].cpu, clocks[i]});
  }
  const char* threads = std::getenv("LP_NUM_THREADS");
  std::printf("%dx%d, %zu frames every %d ms of clock from %d ms, cheapest of %d passes, LP_NUM_THREADS %s\n",
              width, height, clocks.size(), step, from, repeat, threads ? threads : "unset");
  if (list)
    for (size_t i = 0; i < clocks.size(); ++i) std::printf("%d %.2f %.2f\n", clocks[i], wall[i].first, cpu[i].first);
  Report("clock time", wall, production.length.loopMs);
  Report("processor time", cpu, production.length.loopMs);
  return 0;
}
