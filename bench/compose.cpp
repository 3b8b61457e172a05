// How long the build's compose step takes for the show's score: reading the score, synthesising
// every sample and writing the module, and the writer alone.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "compose/score_reader.h"

namespace vantoris {
namespace {

// The score beside this source file in the tree: bench/../src/data/music.score.
std::string ScoreText() {
  std::string here = __FILE__;
  std::ifstream file(here.substr(0, here.rfind("bench/")) + "src/data/music.score");
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void BM_ReadShowScore(benchmark::State& state) {
  std::string text = ScoreText();
  for (auto _ : state) {
    XmModule module;
    ScoreError error;
    if (!ReadScore(text, "music.score", "", module, error)) state.SkipWithError(error.Text().c_str());
    benchmark::DoNotOptimize(module.instruments.data());
  }
}

void BM_WriteShowModule(benchmark::State& state) {
  XmModule module;
  ScoreError error;
  if (!ReadScore(ScoreText(), "music.score", "", module, error)) {
    state.SkipWithError(error.Text().c_str());
    return;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  for (auto _ : state) {
    WriteXm(module, bytes, why);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_ReadShowScore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteShowModule)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vantoris

BENCHMARK_MAIN();
