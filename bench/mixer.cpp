// Music rendering speed: 60 s of each shared song and of the show's module through the offline
// renderer (player, mixer and 16-bit conversion, as the show and `wav` run them), with each of
// the mixer's inner-loop paths. Run with --benchmark_repetitions=N for the run-to-run spread.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "music/mixer.h"
#include "offline/offline_render.h"
#include "music/song.h"
#include "music/voice.h"

namespace vantoris {
namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;

// The mixing path is a shared selection, not an argument to the renderer, so it is set before the
// timed loop and put back to kAuto after it. Registration binds the module bytes to the benchmark,
// and each run gets its own copy.
void RenderSong(benchmark::State& state, std::vector<uint8_t> module, MixPath path) {
  if (!SelectMixPath(path)) {
    state.SkipWithError("this CPU lacks the instructions of this path");
    return;
  }
  // Room for one second of interleaved stereo, 44100 * 2 = 88200 values, overwritten by each
  // Render call.
  std::vector<int16_t> pcm(static_cast<size_t>(kRate) * 2);
  for (auto _ : state) {
    // A new renderer each iteration starts the song from its beginning, so the time includes
    // opening the module.
    OfflineSongRenderer renderer;
    std::string error;
    if (!renderer.Open(module.data(), module.size(), kRate, &error)) {
      state.SkipWithError(error.c_str());
      // SkipWithError does not leave the loop by itself; break rather than return still reaches
      // the reset to kAuto.
      break;
    }
    for (int second = 0; second < kSeconds; ++second) renderer.Render(pcm.data(), kRate);
    benchmark::DoNotOptimize(pcm.data());
  }
  // Song seconds over measured time: 10 iterations in 3 s give 600 / 3 = 200.
  state.counters["x_realtime"] = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  SelectMixPath(MixPath::kAuto);
}

// One voice's steady mixing of 882 frames (one tick) at a given step (in 1/100 of a sample).
void SteadyVoice(benchmark::State& state, MixPath path) {
  if (!SelectMixPath(path)) {
    state.SkipWithError("this CPU lacks the instructions of this path");
    return;
  }
  Sample s;
  s.length = 1 << 20;
  s.loopMode = kLoopForward;
  s.loopLength = s.length;
  s.data.assign(s.length + kSampleGuardValues, 0);
  // The product wraps to 16 bits, so values jump across the whole range: i = 5 gives 39595, stored
  // as -25941.
  for (uint32_t i = 0; i < s.length; ++i) s.data[i] = static_cast<int16_t>(i * 7919);
  Voice v;
  v.sample = &s;
  v.leftVolume = v.lastLeftVolume = 100;
  v.rightVolume = v.lastRightVolume = 50;
  // Current volumes carry 8 fraction bits, so 100 << 8 equals the target of 100 and the voice
  // starts at its final level.
  v.currentLeftVolume = 100 << 8;
  v.currentRightVolume = 50 << 8;
  // Step in 32.32 fixed point: 250 becomes 2.5, stepInt 2 and stepFrac 0x80000000.
  const uint64_t step = (uint64_t{static_cast<uint64_t>(state.range(0))} << 32) / 100;
  v.stepInt = static_cast<int32_t>(step >> 32);
  v.stepFrac = static_cast<uint32_t>(step);
  std::vector<float> out(882 * 2);
  const MixSettings settings{128, 1.0f / 128};
  for (auto _ : state) {
    // Rewinding each pass keeps the voice far from the loop end: 882 frames at 2.5 advance about
    // 2205 of 1048576 samples.
    v.positionInt = 0;
    MixVoice(v, settings, out.data(), 882);
    benchmark::DoNotOptimize(out.data());
  }
  // The inverted rate is time divided by frames mixed.
  state.counters["ns_per_frame"] = benchmark::Counter(882.0 * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  SelectMixPath(MixPath::kAuto);
}

// The shared songs beside the source tree: bench/../../shared/modules/songs.
int Register() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> modules;
  modules.emplace_back("show", std::vector<uint8_t>(musicModule.data, musicModule.data + musicModule.size));
  std::string here = __FILE__;
  std::string songs = here.substr(0, here.rfind("bench/")) + "../shared/modules/songs";
  // With the error code, a missing songs directory yields an empty range, leaving just the show's
  // module.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(songs, ignored)) {
    std::ifstream in(entry.path(), std::ios::binary);
    modules.emplace_back(entry.path().stem().string(),
                         std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  for (const auto& [name, bytes] : modules) {
    benchmark::RegisterBenchmark(("Render60s/SSE2/" + name).c_str(), RenderSong, bytes, MixPath::kSse2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Render60s/AVX2/" + name).c_str(), RenderSong, bytes, MixPath::kAvx2)
        ->Unit(benchmark::kMillisecond);
  }
  for (auto [name, path] : {std::pair{"SSE2", MixPath::kSse2}, std::pair{"AVX2", MixPath::kAvx2}})
    benchmark::RegisterBenchmark((std::string("SteadyVoice/") + name).c_str(), SteadyVoice, path)
        ->Arg(19)->Arg(100)->Arg(250);
  return 0;
}

// Initialising this constant registers the benchmarks before main runs them.
const int registered = Register();

}  // namespace
}  // namespace vantoris

BENCHMARK_MAIN();
