// Frame times of the renderer's heaviest moments, drawn headless the way the live loop draws them:
// a full-screen distortion of a captured lit, textured, fogged scene, and a 20-echo zoom of it.
// Prints the median and worst frame time of each moment at two window sizes, and how many C++
// heap allocations the frames made (each moment is drawn once through before it is measured, so
// that the GL driver's one-time work for new state is not counted).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // the counting operator new uses malloc
#include <GL/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "support/showcase_fixture.h"
#include "platform/crt_random.h"
#include "render/distortion.h"
#include "render/show_frame.h"

namespace {

std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vantoris;

struct Moment {
  const char* name;
  int start;  // clock of the first frame; frames then step 10 ms through the moment's second
};

constexpr int kFrames = 100;
constexpr int kStepMs = 10;

void Measure(int width, int height) {
  fixture::GlWindow window(width, height);
  if (!window.ok()) {
    std::printf("%dx%d: %s\n", width, height, window.error.c_str());
    return;
  }
  CrtRandom random;
  BuildJitterTable(window.state, random, 0, 0.53125, 0.625, 1.0);
  fixture::World world;
  fixture::BuildShowcase(world);

  const Moment moments[] = {
      {"scene alone (lit, textured, fog)", 1000},
      {"twirl distortion over the scene", (fixture::kShowcaseSecondOfEffect0 + 6) * 1000},
      {"jitter distortion over the scene", (fixture::kShowcaseSecondOfEffect0 + 3) * 1000},
      {"tile distortion over the scene", (fixture::kShowcaseSecondOfEffect0 + 4) * 1000},
      {"20-echo zoom of the scene", 3000},
  };
  for (const Moment& moment : moments) {
    for (int i = 0; i < kFrames; ++i)
      DrawShowFrame(window.state, world.head, moment.start + i * kStepMs % 1000);
    glFinish();
    std::vector<double> ms;
    ms.reserve(kFrames);
    const long before = allocations.load();
    for (int i = 0; i < kFrames; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      DrawShowFrame(window.state, world.head, moment.start + i * kStepMs % 1000);
      glFinish();
      const auto t1 = std::chrono::steady_clock::now();
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    const long made = allocations.load() - before;
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("%4dx%-4d  %-34s median %7.2f ms  worst %7.2f ms  heap allocations %ld\n", width, height,
                moment.name, sorted[sorted.size() / 2], sorted.back(), made);
  }
}

}  // namespace

int main() {
  Measure(640, 480);
  Measure(1024, 768);
  return 0;
}
