// vantoris-frames.exe: the Windows show's pictures at chosen clock values, for the tests that
// compare them with the Linux build's `vantoris-tool frames`. It starts up exactly as vantoris.exe
// does (the same window, full screen or not, the same context, loading and music), then, in place
// of the live clock, draws each clock value given after --at as `frames` does (preceded by the
// frame 10 ms earlier and every earlier frame whose state it still shows), reads the picture back
// at the show's own size, writes it as a binary PPM file DIR/frame_TTTTTT.ppm, and shows it.
// Test use only.
//
//   vantoris-frames.exe [show options] --at T1,T2,... --out DIR
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/startup_failure.h"
#include "shell/show.h"
#include "video/frame_history.h"

namespace {

constexpr int kFrameStepMs = 10;

bool WritePpm(const std::string& path, int width, int height, const std::vector<unsigned char>& bottomUp) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  bool ok = true;
  for (int row = height - 1; row >= 0 && ok; --row)
    ok = std::fwrite(bottomUp.data() + static_cast<size_t>(row) * width * 3, 1, width * 3, file) ==
         static_cast<size_t>(width) * 3;
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantoris;
  std::vector<int> times;
  std::string out;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    if (std::strcmp(argv[i], "--at") == 0)
      for (const char* p = argv[i + 1]; *p;) {
        char* end = nullptr;
        times.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
  }
  if (times.empty() || out.empty()) {
    std::fputs("usage: vantoris-frames.exe [show options] --at T1,T2,... --out DIR\n", stderr);
    return 2;
  }
  Show show;
  std::string error;
  if (!StartUp(show, argc, argv, &error)) {
    ReportStartupFailure(error.c_str());
    return 1;
  }
  const int width = show.state.screenWidth, height = show.state.screenHeight;
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
  for (int clockMs : times) {
    const Production& production = show.parts.production;
    for (int drawn : ClocksLeadingTo(show.parts.render, production.timelineHead, clockMs, kFrameStepMs,
                                     production.length.loopMs))
      DrawFrameStep(show.parts, drawn);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06d.ppm", clockMs);
    if (!WritePpm(out + name, width, height, pixels)) {
      std::fprintf(stderr, "vantoris-frames: cannot write %s%s\n", out.c_str(), name);
      return 1;
    }
    show.display->SwapBuffers();
  }
  ShutDown(show);
  return 0;
}
