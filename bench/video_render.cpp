// Rendering speed of the whole show to video: frames per second at 640 x 480 and 1024 x 768, and
// where the time goes: drawing, reading the picture back, and encoding (the time the renderer
// waits on the encoder's pipe, plus its finishing), with the encoder's own processor time beside.
// A run that discards the pictures gives the speed of drawing and read-back alone.
//
//   build/bench/bench_video_render [--production FILE] [--seconds N]
//
// --seconds limits each run to the show's first N seconds of real time.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "loader/production.h"
#include "platform/headless_display.h"
#include "render/show_setup.h"
#include "texgen/texture_tables.h"
#include "video/frame_loop.h"
#include "video/show_run.h"
#include "video/video_encoder.h"
#include "video/wav_file.h"

namespace {

using namespace vantoris;

struct Blob {
  std::vector<uint8_t> bytes;
  const uint8_t* data = productionData.data;
  size_t size = productionData.size;
};

void Measure(const Blob& blob, const ShowRun& run, FrameWindow window, int width, int height, bool encode) {
  std::string error;
  auto display = HeadlessDisplay::Create(width, height, &error);
  if (!display) {
    std::printf("%dx%d: %s\n", width, height, error.c_str());
    return;
  }
  BuildTextureTables();
  RenderState state;
  Production& production = *new Production();  // lives until the process ends, as in the show
  if (!PrepareShow(state, production, blob.data, blob.size, {width, height}, nullptr, &error)) {
    std::printf("%dx%d: %s\n", width, height, error.c_str());
    return;
  }
  const std::string base = "/tmp/vantoris-bench-video-" + std::to_string(getpid());
  std::unique_ptr<VideoEncoder> encoder;
  if (encode) {
    const size_t soundEnd = static_cast<size_t>(AudioFrameOfVideoFrame(window.end, run.fps, run.sampleRate)) * 2;
    if (!WriteWav(base + ".wav", run.sampleRate, run.sound.data(), static_cast<int64_t>(soundEnd / 2), &error)) {
      std::printf("%s\n", error.c_str());
      return;
    }
    EncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = run.fps;
    settings.soundPath = base + ".wav";
    settings.outputPath = base + ".mp4";
    encoder = VideoEncoder::Start(settings, &error);
    if (!encoder) {
      std::printf("%s\n", error.c_str());
      return;
    }
  }
  const FrameSink sink = [&](int64_t, const std::vector<uint8_t>& rgba, std::string* why) {
    return !encoder || encoder->WriteFrame(rgba.data(), why);
  };
  FrameTimes times;
  const auto start = std::chrono::steady_clock::now();
  bool ok = DrawShowFrames(*display, state, production, run, window, sink, nullptr, &times, &error);
  const auto drawn = std::chrono::steady_clock::now();
  if (ok && encoder) ok = encoder->Finish(&error);
  const auto end = std::chrono::steady_clock::now();
  times.outputSeconds += std::chrono::duration<double>(end - drawn).count();
  std::remove((base + ".wav").c_str());
  std::remove((base + ".mp4").c_str());
  if (!ok) {
    std::printf("%dx%d: %s\n", width, height, error.c_str());
    return;
  }
  const double total = std::chrono::duration<double>(end - start).count();
  const double ms = 1000.0 / static_cast<double>(times.frames);
  std::printf("%4dx%-4d %-10s %6lld frames %7.1f s %7.1f frames/s | per frame: draw %6.2f ms, read-back %6.2f ms, %s %6.2f ms",
              width, height, encode ? "encoded" : "discarded", static_cast<long long>(times.frames), total,
              times.frames / total, times.drawSeconds * ms, times.readBackSeconds * ms, encode ? "encode" : "hand-on",
              times.outputSeconds * ms);
  if (encoder) std::printf(" | encoder CPU %.1f s", encoder->cpuSeconds());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
  Blob blob;
  double seconds = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--production") == 0) {
      std::ifstream in(argv[i + 1], std::ios::binary);
      blob.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      blob.data = blob.bytes.data();
      blob.size = blob.bytes.size();
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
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
  std::printf("the show at %d fps: %lld frames, %.2f s of real time\n", run.fps,
              static_cast<long long>(window.count()), static_cast<double>(window.count()) / run.fps);
  const bool haveEncoder = !FindProgram("ffmpeg").empty();
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1024, 768}}) {
    Measure(blob, run, window, w, h, false);
    if (haveEncoder) Measure(blob, run, window, w, h, true);
  }
  if (!haveEncoder) std::printf("ffmpeg is not on PATH: no encoded runs\n");
  return 0;
}
